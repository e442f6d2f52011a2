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

struct Run {
    double msPerFrame = 0;
    int frames = 0;
};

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

QQuickItem* findList(QQuickItem* root, const QString& name) {
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem* found = findList(child, name))
            return found;
    }
    return nullptr;
}

// Moves the row `step` pixels every frame, turning at either end, and returns the mean time
// between frames.
Run scroll(QQuickView& view, QQuickItem* list, int frames, qreal step) {
    const qreal minX = -list->property("leftMargin").toReal();
    const qreal maxX = list->property("contentWidth").toReal() + list->property("rightMargin").toReal() - list->width();
    int swapped = 0;
    qreal direction = 1;
    const QMetaObject::Connection c = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        ++swapped;
        qreal x = list->property("contentX").toReal() + direction * step;
        if (x > maxX || x < minX) {
            direction = -direction;
            x = std::clamp(x, minX, maxX);
        }
        list->setProperty("contentX", x);
    });
    view.update();
    QTest::qWaitFor([&] { return swapped >= 10; }, 10000);
    const int start = swapped;
    QElapsedTimer timer;
    timer.start();
    QTest::qWaitFor([&] { return swapped - start >= frames; }, 600000);
    Run r;
    r.frames = swapped - start;
    r.msPerFrame = double(timer.nsecsElapsed()) / 1e6 / std::max(1, r.frames);
    QObject::disconnect(c);
    return r;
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
    QQuickItem* list = findList(view.rootObject(), mode == u"shelf" ? QStringLiteral("shelfList") : QStringLiteral("plainList"));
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

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);  // no vsync: a frame takes as long as its work
    QSurfaceFormat::setDefaultFormat(format);
    QGuiApplication app(argc, argv);
    kavro::KavroApp::applyApplicationLook();
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("frames"), QStringLiteral("frames per round (600)"), QStringLiteral("n"), QStringLiteral("600")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds per page (3)"), QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("shots"), QStringLiteral("save each page's last frame of the first round here"), QStringLiteral("dir")});
    parser.addHelpOption();
    parser.process(app);
    const int frames = parser.value(QStringLiteral("frames")).toInt();
    const int rounds = parser.value(QStringLiteral("rounds")).toInt();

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
    QHash<QString, QList<double>> ms;
    const QString shots = parser.value(QStringLiteral("shots"));
    for (int round = 0; round < rounds; ++round)
        for (const QString& mode : modes) {
            const QString shot = round == 0 && !shots.isEmpty() ? QStringLiteral("%1/bench-shelves-%2.png").arg(shots, mode) : QString();
            ms[mode] << runPage(mode, &model, urls, frames, page, shot).msPerFrame;
        }

    QTextStream out(stdout);
    out << "bench_shelves: 1280x720, a row of 30 posters 170x255 moved 6 px a frame under a resting pointer, "
        << frames << " frames per round, median of " << rounds << " rounds\n";
    const double plain = median(ms[QStringLiteral("plain")]);
    for (const QString& mode : modes) {
        const double m = median(ms[mode]);
        QStringList all;
        for (double v : ms[mode])
            all << QString::number(v, 'f', 2);
        out << QString::asprintf("%-6s %7.2f ms/frame  (%s)", qPrintable(mode), m, qPrintable(all.join(u' ')));
        if (mode != u"plain" && plain > 0)
            out << QString::asprintf("  %.2fx plain", m / plain);
        out << '\n';
    }
    return 0;
}
