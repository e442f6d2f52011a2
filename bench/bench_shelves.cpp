// Frame time of a shelf of 30 poster cards scrolling sideways under a resting pointer (so one
// card is always hovered, and the hover passes from card to card), against a plain ListView of
// Images of the same posters at the same size, in the same run (rounds alternate, so drift hits
// both).
//
//   tests/support/xvfb-run-test build/bench/bench_shelves [--frames 600] [--rounds 3]
//
// 1280x720 window, one row 24 pixels from the left edge: 170x255 cards 16 apart (the shelf's
// size at that width), the row moved a fixed step every frame, back and forth, vsync off. The
// titles come from the demo service's catalog through the client, the pictures through the
// image loader (cards) or Image's own loading (plain), both decoded at 360x540. Every picture is
// on screen once before timing starts, and the plain list keeps all its delegates, so the figure
// is drawing, not loading.
#include "DevServerProcess.h"
#include "FrameBench.h"
#include "UiHarness.h"

#include "core/constants/ApiConstants.h"
#include "data/services/ApiService.h"
#include "data/services/PreferencesStore.h"
#include "presentation/kit/RecordListModel.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <QCoroTask>

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include "app/KavroApp.h"

namespace {

using framebench::Run;

const char* kPage = R"(
import QtQuick
import Kavro
Rectangle {
    id: page
    color: "black"
    property string mode
    property var titles: null
    property var urls: []

    MediaShelf {
        id: shelf
        visible: page.mode === "shelf"
        y: 100
        width: page.width
        windowWidth: 1280
        title: "Películas"
        items: page.mode === "shelf" ? page.titles : null
    }

    ListView {
        id: plain
        objectName: "plainList"
        visible: page.mode === "plain"
        y: shelf.y + 44
        width: page.width
        height: 275
        orientation: ListView.Horizontal
        leftMargin: 24
        rightMargin: 24
        spacing: 16
        cacheBuffer: 100000
        interactive: false
        model: page.mode === "plain" ? page.urls : []
        delegate: Image {
            y: 8
            width: 170; height: 255
            source: modelData
            sourceSize: Qt.size(360, 540)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
        }
    }
}
)";

// Pictures drawn in full: cards showing theirs (shelf), or Images ready (plain).
int shownPictures(QQuickItem* item, bool cards) {
    int shown = 0;
    for (QQuickItem* child : item->childItems()) {
        if (cards && child->objectName() == u"cardPicture")
            shown += child->property("pictureShown").toBool() && !child->property("fading").toBool();
        else if (!cards && child->metaObject()->className() == QByteArrayLiteral("QQuickImage"))
            shown += child->property("status").toInt() == 1;
        else
            shown += shownPictures(child, cards);
    }
    return shown;
}

// Moves the row `step` pixels every frame, turning at either end, and returns the mean time
// between frames.
Run scroll(QQuickView& view, QQuickItem* list, int frames, qreal step) {
    const qreal minX = -list->property("leftMargin").toReal();
    const qreal maxX = list->property("contentWidth").toReal() + list->property("rightMargin").toReal() - list->width();
    qreal direction = 1;
    return framebench::timeFrames(view, frames, [&] {
        qreal x = list->property("contentX").toReal() + direction * step;
        if (x > maxX || x < minX) {
            direction = -direction;
            x = std::clamp(x, minX, maxX);
        }
        list->setProperty("contentX", x);
    });
}

Run runPage(const QString& mode, QObject* titles, const QStringList& urls, int frames, const QUrl& page,
            const QString& shot) {
    QQuickView view;
    kavro::KavroApp::configureEngine(*view.engine());
    view.setColor(Qt::black);
    view.resize(1280, 720);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setInitialProperties({{QStringLiteral("mode"), mode},
                               {QStringLiteral("titles"), QVariant::fromValue(titles)},
                               {QStringLiteral("urls"), urls}});
    view.setSource(page);
    if (view.status() != QQuickView::Ready) {
        for (const auto& e : view.errors())
            qWarning().noquote() << e.toString();
        return {};
    }
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return {};
    QQuickItem* list = UiHarness::findBelow(view.rootObject(), mode == u"shelf" ? QStringLiteral("shelfList") : QStringLiteral("plainList"));
    const int count = urls.size();
    if (!list || !QTest::qWaitFor([&] { return shownPictures(list, mode == u"shelf") == count; }, 60000)) {
        QTextStream(stderr) << "bench_shelves: " << mode << " did not show every picture" << Qt::endl;
        return {};
    }
    // The pointer rests over the row: a card is hovered, and the next one as the row moves on.
    QTest::mouseMove(&view, QPoint(640, list->mapToScene(QPointF(0, list->height() / 2)).toPoint().y()));
    const Run run = scroll(view, list, frames, 6);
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

    QTemporaryDir tmp;
    qputenv("TMPDIR", QFile::encodeName(tmp.path()));  // the image loader's disk cache
    DevServerProcess server;
    if (!server.start()) {
        QTextStream(stderr) << "bench_shelves: " << server.errorString() << Qt::endl;
        return 1;
    }
    kavro::AppSettings settings;
    settings.baseUrl = server.baseUrlString();
    kavro::ApiConstants::setSettings(settings);
    QNetworkAccessManager network;
    kavro::PreferencesStore prefs({tmp.filePath(QStringLiteral("preferences.json")), false});
    kavro::ApiService api(&network, prefs);
    QList<kavro::MediaItem> titles = QCoro::waitFor(api.getContents(QStringLiteral("movie"), 30, false));
    if (titles.size() < 30) {
        QTextStream(stderr) << "bench_shelves: the demo catalog gave " << titles.size() << " movies, not 30" << Qt::endl;
        return 1;
    }
    titles = titles.mid(0, 30);
    kavro::RecordListModel model(nullptr, "id");
    model.setRecords(titles);
    QStringList urls;
    for (const auto& t : titles)
        urls << t.imageUrlText();

    QFile file(tmp.filePath(QStringLiteral("Page.qml")));
    file.open(QIODevice::WriteOnly);
    file.write(kPage);
    file.close();
    const QUrl page = QUrl::fromLocalFile(file.fileName());

    const QStringList modes = {QStringLiteral("plain"), QStringLiteral("shelf")};
    const auto ms = framebench::runRounds(modes, options, QStringLiteral("bench-shelves"), [&](const QString& mode, const QString& shot) {
        return runPage(mode, &model, urls, frames, page, shot);
    });
    QTextStream out(stdout);
    out << "bench_shelves: 1280x720, a row of 30 posters 170x255 moved 6 px a frame under a resting pointer, "
        << frames << " frames per round, median of " << options.rounds << " rounds\n";
    framebench::printTable(out, modes, ms);
    return 0;
}
