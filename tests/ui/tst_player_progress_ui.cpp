#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "MprisClient.h"
#include "PlayerTestSupport.h"
#include "PrivateBus.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/Navigator.h"
#include "platform/mpris/MprisService.h"
#include "presentation/kit/PageAction.h"
#include "presentation/screens/player/PlayerControls.h"
#include "presentation/screens/player/PlayerScreenState.h"

#include <QTime>


using namespace kavro;
using Panel = PlayerScreenState::Panel;

namespace {

// The demo's film part (72 s).
const QString kMoviePart = QStringLiteral("https://cdn.kavro.invalid/mov-001/parte-1");

}  // namespace

// Resume, saved progress and the next episode, in a real window against the demo service.
class PlayerProgressUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    std::unique_ptr<ScreenFixture> m_f;
    std::unique_ptr<UiHarness> m_h;

    int resolutions() const { return m_server.requestCount(QStringLiteral("GET /api/stream ")); }

    // Signed in as the VIP demo user with its first profile active.
    QString prepare(ScreenFixture& f) {
        f.pointAt(m_server.baseUrlString());
        if (!DemoUiTest::signIn(f, m_server, DevServerProcess::DemoUser::Vip))
            return {};
        const auto profiles = ScreenFixture::await(f.profiles().loadProfiles());
        if (!profiles || profiles->isEmpty() || !ScreenFixture::finish(f.profiles().setActiveProfile(profiles->first())))
            return {};
        return f.profiles().activeProfileId().value_or(QString());
    }

    QVariantMap pageProperties(const QString& detailLine, const PageAction& next = {}) {
        QVariantMap properties{{QStringLiteral("services"), QVariant::fromValue(m_f->services())},
                               {QStringLiteral("title"), QStringLiteral("El Último Faro")},
                               {QStringLiteral("detailLine"), detailLine},
                               {QStringLiteral("streamUrl"), kMoviePart},
                               {QStringLiteral("mediaId"), QStringLiteral("mov-001")},
                               {QStringLiteral("mediaType"), QStringLiteral("movie")},
                               {QStringLiteral("genres"), QStringList{QStringLiteral("Drama")}}};
        if (next.isSet()) {
            properties.insert(QStringLiteral("nextEpisodeAction"), QVariant::fromValue(next));
            properties.insert(QStringLiteral("nextEpisodeTitle"), QStringLiteral("Episodio 3: La tormenta"));
        }
        return properties;
    }

    PlayerScreenState* push(const QString& detailLine, const PageAction& next = {}) {
        return DemoUiTest::pushPlayer(*m_h, pageProperties(detailLine, next));
    }

    // Plays from the start, then seeks to `at` (below 0: that far before the end) and waits for
    // the position to get there.
    // Playing, and past `at` (from the end when negative; 0: just playing, no seek).
    bool playTo(PlayerScreenState* s, qint64 at) {
        if (!UiHarness::waitFor([&] { return s->isPlaying() && s->duration() > 0 && s->position() > 0; }, 30000))
            return false;
        if (at == 0)
            return true;  // a seek back to the start would only make it buffer again
        if (at < 0)
            at += s->duration();
        s->player()->seek(at);
        return UiHarness::waitFor([&] { return s->position() >= at && s->isPlaying(); }, 20000);
    }

    std::optional<WatchHistoryItem> local() {
        return ScreenFixture::await(m_f->history().getProgress(kMoviePart, {})).value_or(std::nullopt);
    }

    std::optional<WatchHistoryItem> remote(const QString& profileId) {
        const auto items = ScreenFixture::await(m_f->api().getProfileHistory(profileId));
        if (items)
            for (const WatchHistoryItem& item : *items)
                if (item.rawUrl == kMoviePart)
                    return item;
        return std::nullopt;
    }

    PlayerScreenState* shownPlayer() {
        QQuickItem* page = m_h->findVisible(QStringLiteral("playerScreen"));
        return page ? page->property("screenState").value<PlayerScreenState*>() : nullptr;
    }

    bool leave() {
        const int depth = Navigator::instance()->depth();
        m_h->key(Qt::Key_Escape);
        return UiHarness::waitFor([&] { return Navigator::instance()->depth() == depth - 1; }) && m_h->stackSettled();
    }

private Q_SLOTS:
    void initTestCase() {
        const QString failure = DemoUiTest::start(m_server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    void init() {
        m_f = std::make_unique<ScreenFixture>();
        m_h = std::make_unique<UiHarness>();
    }

    void cleanup() {
        DemoUiTest::finish(m_h, m_f, m_server, QStringLiteral("playerScreen"));
    }

    // Played to 20 s, paused and left: the history holds 20 s here and on the service, and the
    // next open goes on from there with its toast.
    void leavingSavesAndTheNextOpenResumes() {
        const QString profileId = prepare(*m_f);
        QVERIFY(!profileId.isEmpty());
        PlayerScreenState* s = push(QStringLiteral("PELÍCULA • 2021"));
        QVERIFY(s);
        QVERIFY(playTo(s, 20'000));
        s->_togglePlayPause();
        QTRY_VERIFY(!s->isPlaying());
        const qint64 pausedAt = s->position();
        QVERIFY(pausedAt >= 20'000 && pausedAt < 45'000);
        QVERIFY(leave());
        QTRY_VERIFY(local().has_value());
        const qint64 saved = local()->positionMillis;
        QVERIFY2(saved >= pausedAt && saved < pausedAt + 1000, qPrintable(QString::number(saved)));
        QVERIFY(local()->durationMillis > 59'000);
        QCOMPARE(local()->episodeTitle.value_or(QString()), QStringLiteral("PELÍCULA • 2021"));
        QTRY_VERIFY(remote(profileId).has_value());
        QCOMPARE(remote(profileId)->positionMillis, saved);

        s = push(QStringLiteral("PELÍCULA • 2021"));
        QVERIFY(s);
        QTRY_VERIFY_WITH_TIMEOUT(s->resumeApplied(), 30000);
        QCOMPARE(s->resumeToastText(), QStringLiteral("Reanudando desde ") + PlayerControls::_formatDuration(saved));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("resumeToast")));
        QTRY_VERIFY_WITH_TIMEOUT(s->isPlaying() && s->position() > saved, 20000);
        QVERIFY(m_h->stackSettled());
        m_h->screenshot(QStringLiteral("player-resume-toast"));
        // It goes after 3 s.
        QTRY_VERIFY_WITH_TIMEOUT(!m_h->findVisible(QStringLiteral("resumeToast")), 10000);
    }

    // A stream that fails mid-way and cannot be opened again keeps the stored position through
    // the reopens and the card; "Reintentar" goes on from there.
    void failedDownloadAndRetryKeepThePosition() {
        QVERIFY(!prepare(*m_f).isEmpty());
        PlayerScreenState* s = push(QStringLiteral("PELÍCULA • 2021"));
        QVERIFY(s);
        QVERIFY(playTo(s, 25'000));
        QTRY_VERIFY_WITH_TIMEOUT(local().has_value() && local()->positionMillis >= 25'000, 10000);
        const qint64 reached = s->position();

        QVERIFY(DemoStreams::setFaults(m_server, R"({"status": [{"path": "/dl", "status": 404}]})"));
        const int before = resolutions();
        // The stream breaks; the reopens meet the missing download.
        Q_EMIT s->player()->errorOccurred(QStringLiteral("Failed to open the stream"));
        QTRY_COMPARE_WITH_TIMEOUT(s->panel(), Panel::Error, 40000);
        QCOMPARE(resolutions(), before + 2);
        QVERIFY(local().has_value());
        QVERIFY2(local()->positionMillis >= 25'000, qPrintable(QString::number(local()->positionMillis)));

        QVERIFY(DemoStreams::setFaults(m_server, {}));
        m_h->click(m_h->findVisible(QStringLiteral("retryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(s->resumeApplied(), 30000);
        // Where it goes on from depends on how long the old stream kept playing on this machine:
        // never before the position reached.
        const QString toast = s->resumeToastText();
        const QTime from = QTime::fromString(toast.mid(QStringLiteral("Reanudando desde ").size()), QStringLiteral("mm:ss"));
        QVERIFY2(toast.startsWith(QStringLiteral("Reanudando desde ")) && from.isValid() &&
                     from.msecsSinceStartOfDay() >= reached / 1000 * 1000,
                 qPrintable(toast));
        QTRY_VERIFY_WITH_TIMEOUT(s->isPlaying() && s->position() >= reached, 20000);
        QVERIFY(leave());
        QTRY_VERIFY(local().has_value() && local()->positionMillis >= reached);
    }

    // The card counts down over the last 20 s of the film and the jump opens the next episode
    // in a new page, the way the detail page does it.
    void nextEpisodeCountdownThenJump() {
        QVERIFY(!prepare(*m_f).isEmpty());
        int jumps = 0;
        const PageAction openNext = PageAction::bind(Navigator::instance(), [&](const QVariant&) {
            ++jumps;
            Navigator::instance()->pop();
            Navigator::instance()->pushPage(Navigator::Page::Player, pageProperties(QStringLiteral("Episodio 3")));
        });
        QPointer<PlayerScreenState> s = push(QStringLiteral("Episodio 2"), openNext);
        QVERIFY(s);
        QVERIFY(playTo(s, -19'000));
        QVERIFY(s->showsNextEpisodeCard());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("nextEpisodeCard")));
        QVERIFY(s->nextEpisodeCountdownText().startsWith(QStringLiteral("Saltando en 1")));
        QVERIFY(m_h->stackSettled());
        m_h->screenshot(QStringLiteral("player-next-episode-card"));
        m_h->resize({380, 700});
        QVERIFY(m_h->stackSettled());
        // Narrow: at most 360 wide, 16 px from both sides, above the bottom.
        QQuickItem* card = m_h->findVisible(QStringLiteral("nextEpisodeCard"));
        QVERIFY(card);
        const auto box = [card] { return card->mapRectToScene(QRectF(0, 0, card->width(), card->height())); };
        QTRY_COMPARE(box().left(), 16.0);
        QCOMPARE(box().right(), 380.0 - 16);
        QVERIFY(box().bottom() <= 700.0 - 36);
        QVERIFY(box().height() < 250);
        m_h->screenshot(QStringLiteral("player-next-episode-card-narrow"));
        QTRY_COMPARE_WITH_TIMEOUT(jumps, 1, 40000);
        QVERIFY(!s || !s->isShown());
        PlayerScreenState* next = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((next = shownPlayer()) && next->isShown() &&
                                     next->property("detailLine").toString() == QStringLiteral("Episodio 3"),
                                 10000);
        QTRY_VERIFY_WITH_TIMEOUT(next->isPlaying(), 30000);
        QCOMPARE(jumps, 1);
    }

    // The desktop's media controls while the demo film plays: what they show, and their
    // buttons acting on the page, over a session bus of the test's own.
    void desktopMediaControls() {
        PrivateBus bus;
        const QString failure = bus.start();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        MprisService mpris;
        QVERIFY(mpris.registerOn(bus.connect(QStringLiteral("kavro"))));
        MprisClient desktop(bus.connect(QStringLiteral("desktop")));
        QCOMPARE(desktop.player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));

        QVERIFY(!prepare(*m_f).isEmpty());
        int nexts = 0;
        const PageAction next = PageAction::bind(Navigator::instance(), [&](const QVariant&) { ++nexts; });
        QPointer<PlayerScreenState> s = push(QStringLiteral("PELÍCULA • 2021"), next);
        QVERIFY(s);
        QVERIFY(playTo(s, 0));
        QTRY_COMPARE(desktop.player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Playing"));
        const QVariantMap m = desktop.metadata();
        QCOMPARE(m.value(QStringLiteral("xesam:title")).toString(), QStringLiteral("El Último Faro"));
        QCOMPARE(m.value(QStringLiteral("xesam:artist")).toStringList(), QStringList{QStringLiteral("PELÍCULA • 2021")});
        QCOMPARE(m.value(QStringLiteral("mpris:length")).toLongLong(), s->duration() * 1000);
        // Each read is a bus round trip; a sanitized run on a loaded machine needs more than 5 s.
        QTRY_VERIFY_WITH_TIMEOUT(desktop.player(QStringLiteral("Position")).toLongLong() > 0, 20000);

        QVERIFY(desktop.ok(QStringLiteral("PlayPause")));
        QTRY_VERIFY(!s->isPlaying());
        QTRY_COMPARE(desktop.player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Paused"));
        QVERIFY(desktop.ok(QStringLiteral("Play")));
        QTRY_VERIFY(s->isPlaying());

        const qint64 before = s->position();
        QVERIFY(desktop.ok(QStringLiteral("Seek"), {qlonglong(30'000'000)}));
        QTRY_VERIFY_WITH_TIMEOUT(s->position() >= before + 29'000, 10000);

        QVERIFY(desktop.ok(QStringLiteral("Next")));
        QCOMPARE(nexts, 1);

        const int depth = Navigator::instance()->depth();
        QVERIFY(desktop.ok(QStringLiteral("Stop")));
        QTRY_COMPARE(Navigator::instance()->depth(), depth - 1);
        QTRY_COMPARE(desktop.player(QStringLiteral("PlaybackStatus")).toString(), QStringLiteral("Stopped"));
    }
};

KAVRO_TEST_MAIN(PlayerProgressUiTest)
#include "tst_player_progress_ui.moc"
