// Seek-bar previews in a real window on the demo's clips: pictures follow the pointer, come from
// the stream already resolved, and wait while the film buffers.
#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/Navigator.h"
#include "platform/player/SeekPreviewImage.h"
#include "presentation/screens/player/PlayerControls.h"
#include "presentation/screens/player/PlayerScreenState.h"

using namespace kavro;

class PlayerPreviewUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    std::unique_ptr<ScreenFixture> m_f;
    std::unique_ptr<UiHarness> m_h;

    int resolutions() const { return m_server.requestCount(QStringLiteral("GET /api/stream ")); }

    PlayerScreenState* open(const QString& reference) {
        PlayerScreenState* s = DemoUiTest::pushPlayer(*m_h,
                                        {{QStringLiteral("services"), QVariant::fromValue(m_f->services())},
                                         {QStringLiteral("title"), QStringLiteral("Demo")},
                                         {QStringLiteral("streamUrl"), reference},
                                         {QStringLiteral("mediaId"), QStringLiteral("demo")},
                                         {QStringLiteral("mediaType"), QStringLiteral("movie")}});
        if (!s || !UiHarness::waitFor([&] { return s->isPlaying() && s->duration() > 0; }, 30000) || !m_h->stackSettled())
            return nullptr;
        return s;
    }

    // The pointer over the seek bar at `fraction` of its track.
    void hover(double fraction) {
        QQuickItem* bar = m_h->findVisible(QStringLiteral("playerSeekBar"));
        const double left = bar->property("trackLeft").toDouble();
        const double width = bar->property("trackWidth").toDouble();
        const QPointF at = bar->mapToScene(QPointF(left + fraction * width, bar->height() / 2));
        m_h->moveMouse(at.toPoint());
    }
    void showControls(PlayerScreenState* s) {
        if (!s->controlsVisible())
            m_h->moveMouse({640, 300});
        QVERIFY(UiHarness::waitFor([&] { return s->controlsVisible() && m_h->findVisible(QStringLiteral("playerSeekBar")); }));
    }
    QImage shownPicture() const {
        auto* picture = qobject_cast<SeekPreviewImage*>(m_h->findVisible(QStringLiteral("seekPreviewPicture")));
        return picture && picture->hasPicture() ? picture->previewer()->picture(picture->bucket()) : QImage();
    }

private Q_SLOTS:
    void initTestCase() {
        const QString failure = DemoUiTest::start(m_server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() {
        m_f = std::make_unique<ScreenFixture>();
        m_f->pointAt(m_server.baseUrlString());
        m_h = std::make_unique<UiHarness>();
        QVERIFY(DemoUiTest::signIn(*m_f, m_server, DevServerProcess::DemoUser::Vip));
        PlayerScreenState::setHideControlsDelay(std::chrono::minutes(5));
    }

    void cleanup() {
        DemoUiTest::finish(m_h, m_f, m_server, QStringLiteral("playerScreen"));
        PlayerScreenState::setHideControlsDelay(PlayerControls::kHideControlsDelay);
    }

    // Three places along the bar: three different pictures under their times, from one
    // resolution of the stream; the bubble goes with the pointer.
    void picturesFollowThePointer_data() {
        QTest::addColumn<QString>("reference");
        QTest::newRow("mkv") << "https://cdn.kavro.invalid/ser-01-t1/parte-1";
        QTest::newRow("mp4") << "https://cdn.kavro.invalid/mov-001/parte-1";
    }
    void picturesFollowThePointer() {
        QFETCH(QString, reference);
        const int before = resolutions();
        PlayerScreenState* s = open(reference);
        QVERIFY(s);
        QCOMPARE(resolutions(), before + 1);
        showControls(s);
        QVERIFY(!s->previewer()->isRunning());  // nobody hovered yet

        QList<QImage> pictures;
        for (double fraction : {0.1, 0.45, 0.8}) {
            hover(fraction);
            QTRY_VERIFY(s->previewShown());
            // The pointer lands on a whole pixel: the fraction is the one under it.
            QVERIFY(qAbs(s->previewFraction() - fraction) < 0.01);
            QCOMPARE(s->previewTimeText(), PlayerControls::_formatDuration(qint64(s->previewFraction() * double(s->duration()))));
            QTRY_VERIFY_WITH_TIMEOUT(s->previewHasPicture() && !shownPicture().isNull(), 15000);
            QVERIFY(m_h->findVisible(QStringLiteral("seekPreviewFrame")));
            pictures << shownPicture();
            if (fraction == 0.45)
                m_h->screenshot(QStringLiteral("player-seek-preview-") + QString::fromLatin1(QTest::currentDataTag()));
        }
        QVERIFY(pictures[0] != pictures[1] && pictures[1] != pictures[2] && pictures[0] != pictures[2]);
        // The bubble sits over the bar, near the pointer.
        QQuickItem* bubble = m_h->findVisible(QStringLiteral("seekPreview"));
        QQuickItem* bar = m_h->findVisible(QStringLiteral("playerSeekBar"));
        const QRectF box = bubble->mapRectToScene(QRectF(0, 0, bubble->width(), bubble->height()));
        QVERIFY(box.bottom() <= bar->mapToScene(QPointF(0, 0)).y());
        QVERIFY(qAbs(box.center().x() - bar->mapToScene(QPointF(bar->property("trackLeft").toDouble() +
                                                                  0.8 * bar->property("trackWidth").toDouble(), 0)).x()) < 2);
        // Away from the bar: gone.
        m_h->moveMouse({640, 200});
        QTRY_VERIFY(!s->previewShown());
        QVERIFY(!m_h->findVisible(QStringLiteral("seekPreview")));
        // Previews never count as views.
        QCOMPARE(resolutions(), before + 1);
    }

    // A sweep across the bar faster than pictures come: the last place wins, the places passed
    // over are not all taken; while the film buffers nothing is asked, and then it is.
    void newestHoverWinsAndBufferingWaits() {
        PlayerScreenState* s = open(QStringLiteral("https://cdn.kavro.invalid/ser-01-t1/parte-1"));
        QVERIFY(s);
        showControls(s);
        for (int i = 0; i <= 10; ++i)
            hover(0.05 + 0.09 * i);
        QTRY_VERIFY_WITH_TIMEOUT(s->previewHasPicture(), 15000);
        QVERIFY(qAbs(s->previewFraction() - 0.95) < 0.01);
        QCOMPARE(s->previewBucket(), SeekPreviewer::bucketOf(qint64(s->previewFraction() * double(s->duration()))));
        QVERIFY2(s->previewer()->picturesTaken() < 6, qPrintable(QString::number(s->previewer()->picturesTaken())));

        const int taken = s->previewer()->picturesTaken();
        Q_EMIT s->player()->bufferingChanged(true);
        QTRY_VERIFY(s->isBuffering());
        hover(0.3);
        QTRY_VERIFY(s->previewShown() && qAbs(s->previewFraction() - 0.3) < 0.01);
        // What is already on its way ends; nothing new starts: the wish waits.
        QTRY_VERIFY_WITH_TIMEOUT(!s->previewer()->isAsking(), 15000);
        QCOMPARE(s->previewer()->waitingBucket(), std::optional<int>(s->previewBucket()));
        QVERIFY(s->previewer()->picturesTaken() <= taken + 1);
        QVERIFY(!s->previewHasPicture());
        QVERIFY(m_h->findVisible(QStringLiteral("seekPreviewTime")));
        QVERIFY(!m_h->findVisible(QStringLiteral("seekPreviewFrame")));
        Q_EMIT s->player()->bufferingChanged(false);
        QTRY_VERIFY_WITH_TIMEOUT(s->previewHasPicture(), 15000);
    }
};

KAVRO_TEST_MAIN(PlayerPreviewUiTest)
#include "tst_player_preview_ui.moc"
