// The start-up benchmark's reference: a bare Qt Quick window showing one picture from the demo
// service, set up like the app (OpenGL, alpha buffer, 1280x720). Prints "ready" once the
// picture is on screen. Usage: bench_startup_bare <picture address>
#include "StartupProbe.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickView>
#include <QDir>
#include <QTemporaryFile>

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QQuickWindow::setDefaultAlphaBuffer(true);
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QQuickView view;
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.rootContext()->setContextProperty(QStringLiteral("pictureUrl"), QString::fromLocal8Bit(argv[1]));
    // A file, as QQuickView takes its root from a URL; the text is compiled at load like any page.
    QTemporaryFile qml(QDir::tempPath() + QStringLiteral("/kavro-bench-bare-XXXXXX.qml"));
    if (!qml.open())
        return 2;
    qml.write("import QtQuick\n"
              "Rectangle { color: 'black'\n"
              "  Image { objectName: 'picture'; anchors.fill: parent; source: pictureUrl;\n"
              "          fillMode: Image.PreserveAspectCrop; asynchronous: true } }\n");
    qml.flush();
    view.setSource(QUrl::fromLocalFile(qml.fileName()));
    view.resize(1280, 720);
    view.show();
    startupprobe::install([](QQuickWindow* window) {
        auto* root = static_cast<QQuickView*>(window)->rootObject();
        QQuickItem* picture = root ? startupprobe::findItem(root, QStringLiteral("picture")) : nullptr;
        return picture && picture->property("status").toInt() == 1;  // Image.Ready
    }, [](QQuickWindow*) {
        if (qEnvironmentVariableIntValue("BENCH_SCROLL") == 1)
            startupprobe::printMemory("of the bare window");
    });
    return app.exec();
}
