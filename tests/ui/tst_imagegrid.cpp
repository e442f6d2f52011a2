// A grid of 40 KavroNetworkImages fed by the demo service, in a real window, through the
// process-wide loader (its cache folder under a temporary TMPDIR): everything loads with at
// most five downloads at a time, and a grid built again shows every picture on its first frame.
#include "TestMain.h"

#include "DevServerProcess.h"
#include "UiHarness.h"
#include "data/services/ImageLoaderService.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using kavro::ImageLoaderService;

// Prepares a demo server, forty picture URLs and a QML grid once, then shows that grid in two
// separate windows. The tests depend on their order, which Qt Test takes from the declaration
// order of the slots: the first fills the caches of the process-wide loader, and the second
// expects to find the pictures there. Both reach the delegates through cells() and read their QML
// properties, so property and object names must match the QML text written in initTestCase().
class TestImageGrid : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<DevServerProcess> m_server;
    QStringList m_urls;
    QUrl m_gridQml;

    // Delegates hang in the item tree, not the object tree.
    static void collect(QQuickItem* item, QList<QQuickItem*>& out) {
        // The walk stops at a matching item and descends only into the others, so nothing inside a
        // cell is collected.
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName().startsWith(u"cell"))
                out << child;
            else
                collect(child, out);
        }
    }
    static QList<QQuickItem*> cells(UiHarness& ui) {
        QList<QQuickItem*> out;
        // Without a root the list stays empty, so a caller polling for 40 cells just keeps
        // waiting.
        if (ui.root())
            collect(ui.root(), out);
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        // The loader's default cache folder goes under this test's own temporary directory.
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        m_server = std::make_unique<DevServerProcess>();
        QVERIFY2(m_server->start(), qPrintable(m_server->errorString()));
        const QStringList posters = QDir(DevServerProcess::mediaDir() + QStringLiteral("/posters"))
                                        .entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.webp")},
                                                   QDir::Files, QDir::Name);
        // Guards the loop below, which indexes posters up to 39.
        QVERIFY(posters.size() >= 40);
        for (int i = 0; i < 40; ++i)
            m_urls << m_server->baseUrlString() + QStringLiteral("/media/posters/") + posters[i];

        // The local QFile flushes and closes when this function returns, so the QML is complete on
        // disk before a test loads it.
        QFile qml(m_tmp.filePath(QStringLiteral("Grid.qml")));
        QVERIFY(qml.open(QIODevice::WriteOnly));
        qml.write(R"(
import QtQuick
import Kavro
Rectangle {
    property var urls: []
    color: "black"
    GridView {
        anchors.fill: parent
        anchors.margins: 8
        cellWidth: 126; cellHeight: 176
        interactive: false
        model: urls
        delegate: KavroNetworkImage {
            objectName: "cell" + index
            width: 118; height: 168
            url: modelData
            memCacheWidth: 118
            memCacheHeight: 168
            alignment: Qt.AlignTop
            // What the cell showed when it was made, before any frame could draw it.
            property bool shownAtCreation: false
            Component.onCompleted: shownAtCreation = pictureShown
        }
    }
}
)");
        m_gridQml = QUrl::fromLocalFile(qml.fileName());
    }

    void cleanupTestCase() { m_server.reset(); }

    void fortyPicturesLoadFiveAtATime() {
        ImageLoaderService* loader = ImageLoaderService::instance();
        int mostActive = 0;
        QTimer watch;
        // The timer fires only while events are processed, mainly inside waitFor(), and keeps the
        // highest count it samples.
        connect(&watch, &QTimer::timeout, this, [&] { mostActive = std::max(mostActive, loader->activeDownloads()); });
        watch.start(1);

        UiHarness ui(QSize(1280, 720));
        QVERIFY(ui.loadComponent(m_gridQml, {{QStringLiteral("urls"), m_urls}}));
        // If the root fills the window, 1264 / 126 gives 10 columns and 704 / 176 gives 4 rows, so
        // the 40 cells fit without scrolling.
        QVERIFY(UiHarness::waitFor([&] { return cells(ui).size() == 40; }));
        for (QQuickItem* cell : cells(ui))
            QVERIFY(!cell->property("shownAtCreation").toBool());  // nothing cached yet: placeholders
        mostActive = std::max(mostActive, loader->activeDownloads());
        // Equality shows that the limit is really reached; the later check covers the rest of the
        // loading.
        QCOMPARE(mostActive, 5);
        QVERIFY(UiHarness::waitFor([&] {
            const auto all = cells(ui);
            return std::all_of(all.begin(), all.end(), [](QQuickItem* c) { return c->property("pictureShown").toBool(); });
        }, 60000));
        QVERIFY(mostActive <= 5);
        for (QQuickItem* cell : cells(ui))
            QCOMPARE(cell->property("decodedSize").toSizeF().width(), 118.0);  // decoded small, never 400 wide
        // A picture can count as shown while it still fades in, so the screenshot waits for the
        // fades too.
        QVERIFY(UiHarness::waitFor([&] {
            const auto all = cells(ui);
            return std::none_of(all.begin(), all.end(), [](QQuickItem* c) { return c->property("fading").toBool(); });
        }));
        ui.screenshot(QStringLiteral("image-grid-40"));

        // An empty optional fails here, before the next line dereferences it.
        QCOMPARE(loader->diskCacheDir(), std::optional<QString>(m_tmp.path() + QStringLiteral("/kavro_img_cache")));
        QCOMPARE(QDir(*loader->diskCacheDir()).entryList(QDir::Files).size(), 40);
    }

    void gridBuiltAgainShowsEveryPictureOnItsFirstFrame() {
        UiHarness ui(QSize(1280, 720));
        QVERIFY(ui.loadComponent(m_gridQml, {{QStringLiteral("urls"), m_urls}}));
        QVERIFY(UiHarness::waitFor([&] { return cells(ui).size() == 40; }));
        const auto all = cells(ui);
        for (QQuickItem* cell : all) {
            // The flag was recorded in Component.onCompleted, so a picture arriving later cannot
            // make this pass.
            QVERIFY2(cell->property("shownAtCreation").toBool(), qPrintable(cell->objectName()));
            QCOMPARE(cell->property("isLoading").toBool(), false);
        }
        // On screen: posters, no placeholder grey (0x141418) in any cell's centre.
        const QImage first = ui.grab();
        first.save(UiHarness::shotsDir() + QStringLiteral("/image-grid-40-first-frame.png"));
        for (QQuickItem* cell : all) {
            const QPoint c = ui.centerOf(cell);
            QVERIFY2(first.pixel(c) != qRgb(0x14, 0x14, 0x18), qPrintable(cell->objectName()));
        }
    }
};

KAVRO_TEST_MAIN(TestImageGrid)
#include "tst_imagegrid.moc"
