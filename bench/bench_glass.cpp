// Frame time of a scrolling 1280x720 poster grid with a glass badge on every card, against the
// same grid with plain tinted badges, in the same run (rounds alternate, so drift hits both).
//
//   tests/support/xvfb-run-test build/bench/bench_glass [--frames 600] [--rounds 3]
//
// Ten columns of 128x192 cells: 40 to 50 cards, and as many badges, on screen at any time. The
// grid scrolls a fixed step every frame, making new cards as it goes, with vsync off, so a
// frame costs what it costs. The posters are the demo service's, decoded and scaled once before
// any page opens and handed out from memory, so the figure is drawing, not decoding.
//
// Pages: "plain" (tinted rectangles), "shared" (GlassPanel over one GlassBackdrop per card, the
// way cards use glass), "standalone" (each badge with a blur of its own) and "bar" (the plain
// grid under a fixed glass top bar, whose blur is redone every frame).
#include "DevServerProcess.h"
#include "FrameBench.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include "app/KavroApp.h"

namespace {

using framebench::Run;

// The posters, decoded once: image://posters/<n>.
class PosterProvider : public QQuickImageProvider {
public:
    explicit PosterProvider(QList<QImage> images) : QQuickImageProvider(Image), m_images(std::move(images)) {}
    QImage requestImage(const QString& id, QSize* size, const QSize&) override {
        const QImage image = m_images.value(id.toInt() % m_images.size());
        *size = image.size();
        return image;
    }

private:
    QList<QImage> m_images;
};

const char* kPage = R"(
import QtQuick
import Kavro
Item {
    id: page
    property int posterCount: 1
    property string mode

    GridView {
    id: grid
    objectName: "grid"
    anchors.fill: parent
    cellWidth: 128; cellHeight: 192
    interactive: false
    model: 600
    delegate: page.mode === "shared" ? sharedCard : page.mode === "standalone" ? standaloneCard : plainCard

    component Poster: Image {
        x: 4; y: 4; width: 120; height: 180
        sourceSize: Qt.size(120, 180)
        fillMode: Image.PreserveAspectCrop
    }
    component Label: Text {
        anchors.centerIn: parent
        text: "SERIE"; color: "white"; font.pixelSize: 9; font.weight: Font.ExtraBold
    }
    component Badge: GlassPanel {
        x: 10; y: 10
        width: label.implicitWidth + 12; height: label.implicitHeight + 4
        radius: 5
        tint: Qt.rgba(0, 0, 0, 0.55)
        borderColor: Qt.rgba(1, 1, 1, 0.22)
        Label { id: label }
    }

    Component {
        id: plainCard
        Item {
            width: 128; height: 192
            Poster { source: "image://posters/" + (index % page.posterCount) }
            Rectangle {
                x: 10; y: 10
                width: label.implicitWidth + 12; height: label.implicitHeight + 4
                radius: 5
                color: Qt.rgba(0, 0, 0, 0.55)
                border.color: Qt.rgba(1, 1, 1, 0.22)
                border.width: 0.8
                antialiasing: true
                Label { id: label }
            }
        }
    }
    Component {
        id: sharedCard
        Item {
            width: 128; height: 192
            Poster { id: poster; source: "image://posters/" + (index % page.posterCount) }
            // One blur of the poster's top strip for whatever glass sits on it.
            GlassBackdrop { id: strip; x: 4; y: 4; width: 120; height: 30; sourceItem: poster }
            Badge { backdrop: strip }
        }
    }
    Component {
        id: standaloneCard
        Item {
            width: 128; height: 192
            Poster { id: poster; source: "image://posters/" + (index % page.posterCount) }
            Badge { source: poster }
        }
    }
    }

    // A top bar fixed over the scrolling grid: one blur of the strip under it, redone every
    // frame, for the pill and the buttons together.
    Loader {
        active: page.mode === "bar"
        width: page.width
        height: 76
        sourceComponent: Item {
            GlassBackdrop { id: strip; anchors.fill: parent; sourceItem: grid }
            GlassPanel {
                x: 390; y: 16; width: 500; height: 44; radius: 22
                backdrop: strip
                shadowColor: Qt.rgba(0, 0, 0, 0.3)
            }
            Repeater {
                model: 3
                GlassPanel { x: 1100 + index * 50; y: 19; width: 38; height: 38; radius: 19; backdrop: strip }
            }
        }
    }
}
)";

// Scrolls `frames` frames, `step` pixels each, and returns the mean time between frames.
Run scroll(QQuickView& view, QQuickItem* grid, int frames, qreal step) {
    const qreal maxY = grid->property("contentHeight").toReal() - grid->height();
    return framebench::timeFrames(view, frames, [&] {
        const qreal y = grid->property("contentY").toReal() + step;
        grid->setProperty("contentY", y > maxY ? 0 : y);
    });
}

Run runPage(const QString& mode, const QList<QImage>& posters, int frames, const QUrl& page, const QString& shot = {}) {
    QQuickView view;
    kavro::KavroApp::configureEngine(*view.engine());
    view.engine()->addImageProvider(QStringLiteral("posters"), new PosterProvider(posters));
    view.setColor(Qt::black);
    view.resize(1280, 720);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("posterCount"), posters.size()}, {QStringLiteral("mode"), mode}});
    view.setSource(page);
    if (view.status() != QQuickView::Ready) {
        for (const auto& e : view.errors())
            qWarning().noquote() << e.toString();
        return {};
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return {};
    const Run run = scroll(view, view.rootObject()->findChild<QQuickItem*>(QStringLiteral("grid")), frames, 6);
    if (!shot.isEmpty())
        view.grabWindow().save(shot);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    framebench::prepareGraphics();
    QGuiApplication app(argc, argv);
    kavro::KavroApp::applyApplicationLook();
    const framebench::Options options = framebench::parseOptions(app);
    const int frames = options.frames;

    // The demo service draws its posters into the media folder when it starts.
    {
        DevServerProcess server;
        if (!server.start()) {
            QTextStream(stderr) << "bench_glass: " << server.errorString() << Qt::endl;
            return 1;
        }
    }
    QList<QImage> posters;
    const QDir dir(DevServerProcess::mediaDir() + QStringLiteral("/posters"));
    for (const QString& name : dir.entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.webp")},
                                             QDir::Files, QDir::Name)) {
        QImageReader reader(dir.filePath(name));
        reader.setScaledSize(QSize(120, 180));
        const QImage image = reader.read();
        if (!image.isNull())
            posters << image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    if (posters.isEmpty()) {
        QTextStream(stderr) << "bench_glass: no posters in " << dir.path() << Qt::endl;
        return 1;
    }

    QTemporaryDir tmp;
    QFile file(tmp.filePath(QStringLiteral("Page.qml")));
    file.open(QIODevice::WriteOnly);
    file.write(kPage);
    file.close();
    const QUrl page = QUrl::fromLocalFile(file.fileName());

    const QStringList modes = {QStringLiteral("plain"), QStringLiteral("shared"), QStringLiteral("standalone"),
                               QStringLiteral("bar")};
    const auto ms = framebench::runRounds(modes, options, QStringLiteral("bench-glass"), [&](const QString& mode, const QString& shot) {
        return runPage(mode, posters, frames, page, shot);
    });
    QTextStream out(stdout);
    out << "bench_glass: 1280x720, 10 columns of 128x192 posters, one badge per card, " << frames
        << " frames per round, median of " << options.rounds << " rounds\n";
    framebench::printTable(out, modes, ms);
    return 0;
}
