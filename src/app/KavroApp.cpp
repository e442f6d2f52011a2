#include "KavroApp.h"

#include "Navigator.h"

#include "core/theme/AppleTvTheme.h"
#include "core/theme/Fonts.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QQuickView>
#include <QQuickWindow>
#include <QTextStream>

namespace kavro {

QUrl KavroApp::firstPageUrl() { return Navigator::pageUrl(Navigator::Page::Home); }

QVariantMap KavroApp::firstPageProperties() { return {}; }

void KavroApp::prepareGraphics() {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // A flat scene needs neither buffer: without depth Qt Quick draws opaque pieces back to front,
    // and no page clips inside a rotated item (the one case that needs stencil). On software GL
    // clearing them took a tenth of playback's CPU, and layers kept them too.
    // The environment still decides when it names them.
    for (const char* name : {"QSG_NO_DEPTH_BUFFER", "QSG_NO_STENCIL_BUFFER"}) {
        if (!qEnvironmentVariableIsSet(name))
            qputenv(name, "1");
    }
}

void KavroApp::applyApplicationLook() {
    installFontFallbacks();
    QFont font(AppleTvTheme::applicationFontFamily());
    font.setHintingPreference(QFont::PreferNoHinting);
    QGuiApplication::setFont(font);
    // The style takes effect only if it is set before QML that imports Qt Quick Controls is
    // loaded.
    QQuickStyle::setStyle(QStringLiteral("Basic"));
}

void KavroApp::configureEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/"));
}

bool KavroApp::attach(QQuickView& view) {
    configureEngine(*view.engine());
    view.setTitle(title());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // A root page set earlier by the caller is kept.
    if (Navigator::instance()->depth() == 0)
        Navigator::instance()->setRootPage(firstPageUrl(), firstPageProperties());
    view.setSource(rootViewUrl());
    if (view.status() == QQuickView::Error) {
        QTextStream err(stderr);
        for (const auto& e : view.errors())
            err << e.toString() << '\n';
        return false;
    }
    return true;
}

}  // namespace kavro
