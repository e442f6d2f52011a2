// Seek-bar pictures from a second libmpv core on the demo service's clips.
#include "TestMain.h"
#include "DevServerProcess.h"
#include "PlayerTestSupport.h"

#include "platform/player/SeekPreviewer.h"

#include <QSignalSpy>
#include <QTest>

using namespace kavro;

class SeekPreviewerTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server{DevServerProcess::Options{{QStringLiteral("--log-headers")}, {}, {}, 0, 300000}};
    DemoStreams m_streams;

    // Waits for the pictures of these buckets; false when one does not come.
    static bool taken(SeekPreviewer& p, std::initializer_list<int> buckets) {
        return QTest::qWaitFor([&] { return std::all_of(buckets.begin(), buckets.end(), [&](int b) { return p.hasPicture(b); }); },
                               20000);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        m_streams = DemoStreams::fetch(m_server);
        QVERIFY2(m_streams.isValid(), "the demo service lists no playable streams");
    }

    void buckets() {
        QCOMPARE(SeekPreviewer::bucketOf(0), 0);
        QCOMPARE(SeekPreviewer::bucketOf(9'999), 0);
        QCOMPARE(SeekPreviewer::bucketOf(10'000), 1);
        QCOMPARE(SeekPreviewer::bucketOf(-5), 0);
    }

    // Three times, three small pictures of the video's width, each different (the clips show
    // their time on screen), fetched with the stream's headers.
    void picturesOfThreeTimes_data() {
        QTest::addColumn<QString>("container");
        QTest::newRow("mkv") << "mkv";
        QTest::newRow("mp4") << "mp4";
    }
    void picturesOfThreeTimes() {
        QFETCH(QString, container);
        SeekPreviewer p;
        QVERIFY(!p.isRunning());
        p.setSource(m_streams.url(container), {{QStringLiteral("User-Agent"), QStringLiteral("KAVRO-Preview-Test/1.0")}});
        QVERIFY(!p.isRunning());  // nothing until asked
        for (qint64 at : {5'000, 25'000, 45'000}) {
            p.request(at);
            QVERIFY(taken(p, {SeekPreviewer::bucketOf(at)}));
        }
        QCOMPARE(p.picturesTaken(), 3);
        const QImage a = p.picture(0), b = p.picture(2), c = p.picture(4);
        QCOMPARE(a.width(), SeekPreviewer::kPictureWidth);
        QVERIFY(a.height() > 40 && a.height() < 160);
        QVERIFY(a != b && b != c && a != c);
        // Asked again: from memory, no new picture taken.
        p.request(27'000);
        QCOMPARE(p.picturesTaken(), 3);
        QVERIFY(m_server.logText().contains(QStringLiteral("KAVRO-Preview-Test/1.0")));
        p.stop();
        QVERIFY(!p.isRunning());
        QVERIFY(!p.hasPicture(0));
    }

    // Wishes that come faster than pictures: only the newest waiting one is taken.
    void newestWishWins() {
        SeekPreviewer p;
        p.setSource(m_streams.mkvUrl, {});
        p.request(5'000);
        p.request(15'000);
        p.request(35'000);
        QVERIFY(taken(p, {3}));
        QVERIFY(!p.hasPicture(0) && !p.hasPicture(1));
        QCOMPARE(p.picturesTaken(), 1);
    }

    // Held (the main player buffers): no core is started and nothing is asked; let go, the
    // waiting wish is taken.
    void heldAsksNothing() {
        SeekPreviewer p;
        p.setSource(m_streams.mkvUrl, {});
        p.setHeld(true);
        p.request(25'000);
        QVERIFY(!p.isRunning());
        p.setHeld(false);
        QVERIFY(taken(p, {2}));
    }

    // A stream that cannot be opened gives no pictures and stops trying.
    void brokenStreamGivesUp() {
        SeekPreviewer p;
        p.setSource(m_streams.notMediaUrl, {});
        QSignalSpy ready(&p, &SeekPreviewer::pictureReady);
        p.request(5'000);
        QVERIFY(QTest::qWaitFor([&] { return !p.isRunning(); }, 20000));
        p.request(15'000);
        QVERIFY(!p.isRunning());
        QCOMPARE(ready.count(), 0);
    }
};

KAVRO_TEST_MAIN(SeekPreviewerTest)
#include "tst_seek_previewer.moc"
