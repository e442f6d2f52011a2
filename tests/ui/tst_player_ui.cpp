/*
 * Runs the player page through resolving, playing, failing, retrying and closing, with real input
 * events and a demo service that can be told to misbehave. A test calls prepare() to point a
 * fixture at the service, sign in and set faults, then push() to open the page. From there it
 * reads the returned state object and the visible items while the harness clicks and types. The
 * service process and the standard output capture last for the whole run, while init() builds a
 * new fixture and harness for each test or data row. Faults must be in place before push(),
 * because the page starts resolving its stream as it opens.
 */
#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "ScreenFixture.h"
#include "StdoutCapture.h"
#include "UiHarness.h"

#include "app/Navigator.h"
#include "data/models/UserProfile.h"
#include "platform/player/VideoSurface.h"
#include "presentation/screens/player/PlayerControls.h"
#include "presentation/screens/player/PlayerScreenState.h"

#include <algorithm>
#include <QSignalSpy>

using namespace kavro;
using Panel = PlayerScreenState::Panel;

namespace {

// Names under the .invalid top-level domain never resolve, so this reference can't be played as it
// stands: the picture has to come from the address the service answers with.
const QString kMoviePart = QStringLiteral("https://cdn.kavro.invalid/mov-001/parte-1");
// The controls' hide delay where a test waits for it: shorter, so waiting costs little.
constexpr std::chrono::milliseconds kShortHideDelay{2000};

}  // namespace

// The player page in a real window against the demo service.
class PlayerUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    // Shared by the tests and read again in each cleanup(), so it has to live until
    // cleanupTestCase() has searched it.
    std::unique_ptr<StdoutCapture> m_stdout;
    // Bytes of captured output already passed on to stderr. It carries over between tests because
    // text() hands back the whole capture and not just the new part.
    qsizetype m_shown = 0;
    // Per test; the pages are popped before either goes, so no page outlives its services.
    std::unique_ptr<ScreenFixture> m_f;
    // Declared after the fixture, so a harness still held when the test object is destroyed goes
    // before the services its pages use.
    std::unique_ptr<UiHarness> m_h;

    // Tests compare two readings taken within the same test, so requests made by earlier tests
    // don't matter.
    int resolutions() const { return m_server.requestCount(QStringLiteral("GET /api/stream ")); }

    bool signIn(ScreenFixture& f, DevServerProcess::DemoUser user) { return DemoUiTest::signIn(f, m_server, user); }

    // The fixture on the demo service, signed in, with the service's faults set (or cleared).
    bool prepare(ScreenFixture& f, std::optional<DevServerProcess::DemoUser> user, const QByteArray& faults = {}) {
        // The address comes first: signing in already talks to the service.
        f.pointAt(m_server.baseUrlString());
        // Signing in comes before the faults, so a delay or error status meant for the page can't
        // upset it. A null user skips the sign-in, and a failed sign-in leaves the faults as they
        // were.
        return (!user || signIn(f, *user)) && DemoStreams::setFaults(m_server, faults);
    }

    // The title, image and media id stay those of the movie even when a test passes another
    // reference, so checks on such a page should rest on the stream and not on these texts.
    PlayerScreenState* push(UiHarness& h, ScreenFixture& f, const QString& reference = kMoviePart) {
        return DemoUiTest::pushPlayer(h, {{QStringLiteral("services"), QVariant::fromValue(f.services())},
                                         {QStringLiteral("title"), QStringLiteral("El Último Faro")},
                                         {QStringLiteral("detailLine"), QStringLiteral("PELÍCULA • 2021")},
                                         {QStringLiteral("streamUrl"), reference},
                                         {QStringLiteral("imageUrl"),
                                          m_server.baseUrlString() + QStringLiteral("/media/banners/mov-001.jpg")},
                                         {QStringLiteral("mediaId"), QStringLiteral("mov-001")},
                                         {QStringLiteral("mediaType"), QStringLiteral("movie")}});
    }

    bool settled(UiHarness& h) { return h.stackSettled(); }

    // Null both when no visible item has the name and when the item found is of another type.
    VideoSurface* surface(UiHarness& h) { return qobject_cast<VideoSurface*>(h.findVisible("playerSurface")); }

    // Searches below the named card, so a message on a different card can't satisfy a check. A
    // missing card or message gives an empty string, and the comparison in the caller then fails
    // with readable text instead of a crash.
    QString cardText(UiHarness& h, const QString& card) {
        QQuickItem* item = h.findVisible(card);
        QQuickItem* message = item ? UiHarness::findBelow(item, QStringLiteral("cardMessage")) : nullptr;
        return message ? message->property("text").toString() : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        // An empty string means the service is up; otherwise it holds the reason, which becomes
        // the failure message.
        const QString failure = DemoUiTest::start(m_server);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        m_stdout = std::make_unique<StdoutCapture>();
    }

    // Everything the pages printed (the test's own lines too) holds no token.
    void cleanupTestCase() {
        // The text has to be copied out before the reset, which destroys the capture.
        const QByteArray out = m_stdout->text();
        m_stdout.reset();
        // The accounts are searched one by one because each has its own token; an account added to
        // the tests needs adding here too.
        for (auto user : {DevServerProcess::DemoUser::Regular, DevServerProcess::DemoUser::Limited,
                          DevServerProcess::DemoUser::Vip})
            QVERIFY2(!out.contains(m_server.demoToken(user).toUtf8()), "a token reached standard output");
        // Catches a token printed as a query parameter even if it belongs to none of the accounts
        // above.
        QVERIFY(!out.contains("token="));
    }

    // Qt Test calls this before each data row as well, so rows of one test don't share a page, a
    // saved token or a window.
    void init() {
        m_f = std::make_unique<ScreenFixture>();
        m_h = std::make_unique<UiHarness>();
    }

    void cleanup() {
        // Standard output is captured for the token check; pass it on as the tests go.
        const QByteArray out = m_stdout->text();
        // Writes just what is new: with 300 bytes shown before and 450 captured now, 150 bytes go
        // out from offset 300. It goes to stderr because text written to standard output would
        // land in the capture again.
        std::fwrite(out.constData() + m_shown, 1, size_t(out.size() - m_shown), stderr);
        m_shown = out.size();
        DemoUiTest::finish(m_h, m_f, m_server, QStringLiteral("playerScreen"));
        // The delay is static and would leak into the tests that follow. It is put back here and
        // not at the end of the test that changes it, because a failed check returns early from
        // the test while cleanup() still runs.
        PlayerScreenState::setHideControlsDelay(PlayerControls::kHideControlsDelay);
    }

    // These sizes also feed controlsSheetsAndKeys(), so a row added here runs there too.
    void moviePlaysThenErrorCardStopsIt_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("700x500") << QSize(700, 500);
    }
    void moviePlaysThenErrorCardStopsIt() {
        QFETCH(QSize, size);
        const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        ScreenFixture& f = *m_f;
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip));
        // Slow answers keep the connecting panel up long enough to look at.
        QVERIFY(DemoStreams::setFaults(m_server, R"({"latency_ms": 1500})"));
        UiHarness& h = *m_h;
        h.resize(size);
        PlayerScreenState* s = push(h, f);
        QVERIFY(s);
        // Compared at once, without waiting: the 1.5 s of latency guarantees that no answer can
        // have changed the panel yet.
        QCOMPARE(s->panel(), Panel::Connecting);
        QVERIFY(settled(h));
        h.screenshot(QStringLiteral("player-connecting") + tag);
        // Cleared before waiting for the picture, so the requests that follow don't carry the
        // delay as well.
        QVERIFY(DemoStreams::setFaults(m_server, {}));
        VERIFY_FRAMES_RISE(h, m_server);
        QVERIFY(s->isPlaying());
        QCOMPARE(s->panel(), Panel::None);
        // Frames on screen and a running clock are separate signs of playback; the position may
        // arrive a little later, hence the wait.
        QTRY_VERIFY(s->position() > 0);
        QVERIFY(!h.findVisible("playerBackdrop"));
        h.screenshot(QStringLiteral("player-playing") + tag);

        // A non-fatal line mid-stream: the card replaces the picture and the sound stops.
        Q_EMIT s->player()->errorOccurred(QStringLiteral("Error decoding audio frame"));
        // The signal is emitted by hand, so libmpv itself has not failed and is still playing. The
        // panel changes within the emit and can be compared directly, while the player's stop has
        // to be waited for.
        QCOMPARE(s->panel(), Panel::Error);
        QTRY_VERIFY(!s->player()->isPlaying());
        QCOMPARE(cardText(h, "errorCard"), QStringLiteral("Ocurrió un error al reproducir el video. Por favor, reintenta."));
        h.screenshot(QStringLiteral("player-error") + tag);
        // Read after the failure, so the difference below counts the retry alone.
        const int before = resolutions();
        h.click(h.findVisible("retryButton"));
        QTRY_VERIFY_WITH_TIMEOUT(s->player()->isPlaying(), 20000);
        // One more request means that retrying asks the service for a fresh address instead of
        // reopening the old one.
        QCOMPARE(resolutions(), before + 1);
        QCOMPARE(s->panel(), Panel::None);
    }

    void signInCardPushesLoginAndResolvesOnAUser() {
        ScreenFixture& f = *m_f;
        // No user: the fixture has no saved token, which is what brings up the sign-in card.
        QVERIFY(prepare(f, std::nullopt));
        UiHarness& h = *m_h;
        PlayerScreenState* s = push(h, f);
        QVERIFY(s);
        QTRY_COMPARE(s->panel(), Panel::SignIn);
        QVERIFY(settled(h));
        QTRY_VERIFY(h.findVisible("playerBackdrop"));
        h.screenshot(QStringLiteral("player-sign-in"));
        // Read once the card is up. The final check expects one more request over both visits to
        // the login page, so going back without a user must not have caused one.
        const int before = resolutions();
        const int depth = Navigator::instance()->depth();

        // Back without signing in: the card stays.
        h.click(h.findVisible("signInButton"));
        // The login page has to be current and its transition over before pop(), otherwise the pop
        // would hit a stack still in motion.
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::Login));
        QVERIFY(settled(h));
        QVERIFY(Navigator::instance()->pop());
        QTRY_COMPARE(Navigator::instance()->depth(), depth);
        QVERIFY(settled(h));
        // A plain pop() carries no result, and without one the page keeps its card.
        QCOMPARE(s->panel(), Panel::SignIn);

        // Signed in: the page resolves again.
        h.click(h.findVisible("signInButton"));
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::Login));
        QVERIFY(settled(h));
        // The token must be saved before the pop, because the page resolves again as soon as it
        // gets the result.
        QVERIFY(signIn(f, DevServerProcess::DemoUser::Vip));
        // The popped value is what tells the page that somebody signed in. An empty profile is
        // enough, since the session itself comes from the token saved above.
        QVERIFY(Navigator::instance()->pop(QVariant::fromValue(UserProfile())));
        VERIFY_FRAMES_RISE(h, m_server);
        QCOMPARE(resolutions(), before + 1);
    }

    void fourthPlayOfLimitedUserShowsPlanCard() {
        ScreenFixture& f = *m_f;
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Limited));
        StreamResolution answer;
        // The four plays are asked for straight through the API, with no page open, and the last
        // answer is the one kept. The account's limit is 3 a day, so the fourth is the first to be
        // refused; the page's own request below is then a fifth.
        for (int i = 0; i < 4; ++i)
            answer = ScreenFixture::await(f.api().resolveStream(kMoviePart)).value_or(StreamResolution());
        QVERIFY(answer.planLimitReached);
        QVERIFY(answer.message.has_value());
        UiHarness& h = *m_h;
        PlayerScreenState* s = push(h, f);
        QVERIFY(s);
        QTRY_COMPARE(s->panel(), Panel::PlanLimit);
        QVERIFY(settled(h));
        // Compared with the service's own message and not a fixed string, so the card has to show
        // the wording it was sent.
        QCOMPARE(cardText(h, "planLimitCard"), *answer.message);
        h.screenshot(QStringLiteral("player-plan-limit"));
        // Resized with the card already open, so the second picture shows the same card laid out
        // again and not a newly opened page.
        h.resize({700, 500});
        h.screenshot(QStringLiteral("player-plan-limit-700x500"));
        h.click(h.findVisible("plansButton"));
        QTRY_COMPARE(Navigator::instance()->currentPage(), Navigator::pageUrl(Navigator::Page::Plans));
    }

    void tokenFailureThenRetryPlays() {
        ScreenFixture& f = *m_f;
        // The 503 applies to resolving the stream, so the page fails before it has anything to
        // open. The card's text therefore differs from the one for an error during playback.
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip, R"({"status": [{"path": "/api/stream", "status": 503}]})"));
        UiHarness& h = *m_h;
        PlayerScreenState* s = push(h, f);
        QVERIFY(s);
        QTRY_COMPARE(s->panel(), Panel::Error);
        QVERIFY(settled(h));
        QCOMPARE(cardText(h, "errorCard"),
                 QStringLiteral("No se pudo obtener el enlace de reproducción. Reintenta en unos instantes."));
        h.screenshot(QStringLiteral("player-error-token"));
        // Must come before the click, or the retry would run into the same 503.
        QVERIFY(DemoStreams::setFaults(m_server, {}));
        h.click(h.findVisible("retryButton"));
        VERIFY_FRAMES_RISE(h, m_server);
    }

    void missingDownloadReopensTwiceThenShowsCard() {
        ScreenFixture& f = *m_f;
        // Resolving still works here; it is the download behind the resolved address that answers
        // 404.
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip, R"({"status": [{"path": "/dl", "status": 404}]})"));
        // Read before the push, because the page's first resolution is part of the count checked
        // below.
        const int before = resolutions();
        UiHarness& h = *m_h;
        PlayerScreenState* s = push(h, f);
        QVERIFY(s);
        // The long limit leaves room for the first attempt and both reopens to fail in turn.
        QTRY_COMPARE_WITH_TIMEOUT(s->panel(), Panel::Error, 30000);
        // Three requests: the first opening plus two reopens, each of which resolves the address
        // again.
        QCOMPARE(resolutions(), before + 3);
        // With the card up there must be no further attempt waiting, or the page would reopen
        // behind the message.
        QVERIFY(!s->isReopenPending());
        QCOMPARE(s->errorText(), QStringLiteral("Se interrumpió la conexión con el servidor de streaming. Por favor, "
                                                "verifica tu conexión a internet o reintenta."));
    }

    void droppedConnectionReconnectsToTheEnd() {
        ScreenFixture& f = *m_f;
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip, R"({"drop_after_bytes": 1500000})"));
        UiHarness& h = *m_h;
        PlayerScreenState* s = push(h, f);
        QVERIFY(s);
        // The duration is needed as well as playback, because the seek target and the end check
        // are worked out from it.
        QTRY_VERIFY_WITH_TIMEOUT(s->isPlaying() && s->duration() > 0, 30000);
        // Taken once playback runs. The same count at the end shows that the cut connections were
        // resumed on the address already held, without resolving again.
        const int after = resolutions();
        // The last seconds, over connections cut every 1.5 MB.
        s->player()->seek(s->duration() - 8000);
        // Both halves are needed: a stopped player alone could be a failure, and a late position
        // alone could still be playing. For a 72000 ms film the seek goes to 64000 and the end
        // counts from 70500.
        QTRY_VERIFY_WITH_TIMEOUT(!s->player()->isPlaying() && s->position() >= s->duration() - 1500, 60000);
        QCOMPARE(s->panel(), Panel::None);
        QCOMPARE(resolutions(), after);
    }

    void closedDuringResolutionPopsOnce() {
        ScreenFixture& f = *m_f;
        // The delay keeps the answer on its way while the page is closed below.
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip, R"({"latency_ms": 1500})"));
        UiHarness& h = *m_h;
        // Loads the app's own start page, so the player has a page under it that a second pop
        // could wrongly remove.
        h.loadApp();
        const int depth = Navigator::instance()->depth();
        const int before = resolutions();
        // Guarded pointers, because the page and its player are destroyed while the test still
        // asks about them; a raw pointer would dangle.
        QPointer<PlayerScreenState> s = push(h, f);
        QVERIFY(s);
        QVERIFY(settled(h));
        QPointer<MpvPlayer> player = s->player();
        // Attached after opening, so the changes made while the page was set up don't count. The
        // spy's list stays readable after the page is destroyed.
        QSignalSpy changes(s.data(), &PlayerScreenState::stateChanged);
        // Escape goes to the item with the active focus, so without this the key presses below
        // would prove nothing.
        QCOMPARE(h.view().activeFocusItem(), h.findVisible("playerScreen"));
        h.key(Qt::Key_Escape);
        h.key(Qt::Key_Escape);
        // The second Escape arrives while the page is already leaving. If it popped too, the depth
        // would end one below the value read before the push.
        QTRY_COMPARE(Navigator::instance()->depth(), depth);
        // Depending on timing the page may already be destroyed or just be hidden; either is right
        // at this point.
        QVERIFY(!s || !s->isShown());
        QVERIFY(!player || player->isDisposed());
        QTRY_COMPARE_WITH_TIMEOUT(resolutions(), before + 1, 10000);  // the answer came, into nothing
        QTRY_VERIFY_WITH_TIMEOUT(!s, 10000);  // the page goes after its exit transition
        // Checked last, when the late answer has arrived and the page is gone: neither closing nor
        // the answer may have changed its state.
        QCOMPARE(changes.count(), 0);
    }

    // The controls: they hide on their own once playing, a tap brings them back, the badge and
    // the sheet name the tracks, F and Escape take turns, and the keys speak through the toast.
    void controlsSheetsAndKeys_data() { moviePlaysThenErrorCardStopsIt_data(); }
    void controlsSheetsAndKeys() {
        QFETCH(QSize, size);
        // Set before the page exists, so the shorter delay holds from its first hide onwards;
        // cleanup() restores the usual one.
        PlayerScreenState::setHideControlsDelay(kShortHideDelay);
        const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        ScreenFixture& f = *m_f;
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip));
        UiHarness& h = *m_h;
        h.resize(size);
        PlayerScreenState* s = push(h, f);
        QVERIFY(s);
        VERIFY_FRAMES_RISE(h, m_server);
        QVERIFY(settled(h));
        QTRY_VERIFY_WITH_TIMEOUT(s->audioTracks().size() == 6, 20000);  // "auto", "no" and four
        QVERIFY(h.findVisible("controlsOverlay"));
        h.screenshot(QStringLiteral("player-controls") + tag);
        // No input: they go by themselves.
        QTRY_VERIFY_WITH_TIMEOUT(!s->controlsVisible(), 10000);
        QTRY_VERIFY(!h.findVisible("controlsOverlay"));
        // The controls are known to be hidden here, so this tap can only be the one that brings
        // them back.
        h.click(h.findVisible("playerScreen"));
        QTRY_VERIFY(h.findVisible("playerBottomBar"));

        // A finger held on the seek bar keeps them up past the delay; they go once it lets go.
        QQuickItem* bar = h.findVisible("playerSeekBar");
        QVERIFY(bar);
        // A quarter of the bar's width left of its centre: on a bar 800 wide that is x = 200,
        // which leaves room for the 20 pixel move.
        const QPoint from = h.centerOf(bar) - QPoint(int(bar->width() / 4), 0);
        h.pressAt(from);
        h.moveMouse(from + QPoint(20, 0));
        QTRY_VERIFY(s->isDragging());
        // Seeing the timer active first matters: the next check waits for it to stop, and would
        // pass at once if it had never been started.
        QVERIFY(s->isHideControlsTimerActive());
        QTRY_VERIFY_WITH_TIMEOUT(!s->isHideControlsTimerActive(), 10000);  // it ran out mid-drag
        QVERIFY(s->controlsVisible());
        h.releaseAt(from + QPoint(20, 0));
        QTRY_VERIFY(!s->isDragging());
        // The delay ran out during the drag, so hiding now depends on the release setting it going
        // again.
        QTRY_VERIFY_WITH_TIMEOUT(!s->controlsVisible(), 10000);
        h.click(h.findVisible("playerScreen"));
        QTRY_VERIFY(h.findVisible("playerBottomBar"));
        QCOMPARE(s->badgeLabel(), QStringLiteral("1080p • Dual Audio • Sub"));
        // The full badge text is checked from 600 wide upwards; both current rows, 1280 and 700,
        // meet that.
        if (size.width() >= 600)
            QCOMPARE(UiHarness::findBelow(h.findVisible("badgeChip"), "chipText")->property("text").toString(),
                     s->badgeLabel());

        h.click(h.findVisible("tracksButton"));
        QQuickItem* sheet = nullptr;
        QTRY_VERIFY((sheet = h.findVisible("tracksSheet")) || h.findVisible("audioRow2"));
        QTRY_VERIFY(h.findVisible("audioRow5"));
        QStringList audio;
        // Rows 0 and 1 are the "auto" and "no" entries, so the four real tracks are rows 2 to 5.
        for (int i = 2; i < 6; ++i)
            audio << UiHarness::findBelow(h.findVisible(QStringLiteral("audioRow%1").arg(i)), "tileTitle")->property("text").toString();
        QCOMPARE(audio, (QStringList{"Español", "Español", "Inglés", "Japonés"}));
        for (int i = 2; i < 6; ++i) {
            const QString line = UiHarness::findBelow(h.findVisible(QStringLiteral("audioRow%1").arg(i)), "tileLine")->property("text").toString();
            QVERIFY2(!line.contains(u"unknown"), qPrintable(line));
        }
        QVERIFY(settled(h));
        h.screenshot(QStringLiteral("player-tracks-sheet") + tag);
        h.click(h.findVisible("audioRow2"));
        // Row numbers match positions in audioTracks(), so row 2 has to select the entry at index
        // 2.
        QTRY_COMPARE(s->currentAudioTrack(), s->audioTracks().at(2));
        QCOMPARE(s->feedbackText(), QStringLiteral("Audio: Español"));
        QVERIFY(h.findVisible("audioRow2"));  // the sheet stays
        h.click(h.findVisible("sheetCloseButton"));
        QTRY_VERIFY(!h.findVisible("audioRow2"));

        // Keys reach the page again once the sheet is gone.
        h.key(Qt::Key_BracketRight);
        // The message is set while the key is handled, so it can be compared straight away; the
        // player's rate follows later and is waited for.
        QCOMPARE(s->feedbackText(), QStringLiteral("Velocidad: 1.25x"));
        QTRY_COMPARE(s->player()->rate(), 1.25);
        h.screenshot(QStringLiteral("player-feedback") + tag);
        h.key(Qt::Key_F);
        QTRY_VERIFY(s->isFullscreen());
        // In fullscreen the first Escape just leaves fullscreen and the page must stay shown; the
        // second one closes it.
        h.key(Qt::Key_Escape);
        QTRY_VERIFY(!s->isFullscreen());
        QVERIFY(s->isShown());
        const int depth = Navigator::instance()->depth();
        h.key(Qt::Key_Escape);
        QTRY_COMPARE(Navigator::instance()->depth(), depth - 1);
    }

    // Small windows: the top bar goes under 280 high, the bottom bar stays; the speed sheet sets
    // the speed and closes; A and S change the tracks libmpv plays.
    void smallWindowsSpeedSheetAndTrackKeys_data() {
        // The compact column says whether the top bar should be missing: 260 high is under the 280
        // limit, 400 is not.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("compact");
        QTest::newRow("600x400") << QSize(600, 400) << false;
        QTest::newRow("700x260") << QSize(700, 260) << true;
    }
    void smallWindowsSpeedSheetAndTrackKeys() {
        QFETCH(QSize, size);
        QFETCH(bool, compact);
        const QString tag = QStringLiteral("-%1x%2").arg(size.width()).arg(size.height());
        ScreenFixture& f = *m_f;
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip));
        UiHarness& h = *m_h;
        h.resize(size);
        PlayerScreenState* s = push(h, f);
        QVERIFY(s);
        VERIFY_FRAMES_RISE(h, m_server);
        QVERIFY(settled(h));
        QTRY_VERIFY_WITH_TIMEOUT(s->audioTracks().size() == 6, 20000);
        QTRY_VERIFY(h.findVisible("playerBottomBar"));
        // Checks both directions, a bar that should be gone and one that should be there. The wait
        // for the bottom bar above makes sure the controls are up, since hidden controls would
        // also have no top bar.
        QCOMPARE(h.findVisible("playerTopBar") == nullptr, compact);
        h.screenshot(QStringLiteral("player-controls") + tag);

        h.click(h.findVisible("speedButton"));
        QTRY_VERIFY(h.findVisible("speedRow0"));
        QVERIFY(settled(h));
        h.screenshot(QStringLiteral("player-speed-sheet") + tag);
        h.click(h.findVisible("speedRow0"));  // the first row is in view even under 280 high
        QTRY_VERIFY(!h.findVisible("speedRow0"));  // a choice closes it
        // The first row is the slowest speed, 0.5; as with the keys, the player takes it over with
        // a delay.
        QTRY_COMPARE(s->player()->rate(), 0.5);
        QCOMPARE(s->feedbackText(), QStringLiteral("Velocidad: 0.5x"));

        // A and S go round until a real track plays; libmpv then plays what the page chose.
        const auto real = [](const PlayerTrack& t) { return t.isValid() && !t.isPseudo(); };
        // The number of presses is bounded, so a key that does nothing fails the check after the
        // loop instead of looping forever. Starting from "auto", two presses pass "no" and reach
        // the first track.
        for (int i = 0; i < 4 && !real(s->currentAudioTrack()); ++i)
            h.key(Qt::Key_A);
        QVERIFY(real(s->currentAudioTrack()));
        QVERIFY(s->feedbackText().startsWith(QStringLiteral("Audio: Español")));
        // Compares the page's choice with what libmpv reports, by id, because the page shows its
        // choice before libmpv has switched.
        QTRY_COMPARE(s->player()->currentAudioTrack().id, s->currentAudioTrack().id);
        for (int i = 0; i < 4 && !real(s->currentSubtitleTrack()); ++i)
            h.key(Qt::Key_S);
        QVERIFY(real(s->currentSubtitleTrack()));
        QCOMPARE(s->feedbackText(), QStringLiteral("Subtítulos: Español"));
        QTRY_COMPARE(s->player()->currentSubtitleTrack().id, s->currentSubtitleTrack().id);
    }

    // The Matroska clip: its tracks carry titles and region codes, and the rows read them; a
    // subtitle track picked in the sheet is drawn over the video.
    void matroskaTrackRowsAndSubtitleLine() {
        ScreenFixture& f = *m_f;
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip));
        UiHarness& h = *m_h;
        h.resize(QSize(1280, 720));
        PlayerScreenState* s = push(h, f, QStringLiteral("https://cdn.kavro.invalid/ser-01-t1/parte-1"));
        QVERIFY(s);
        VERIFY_FRAMES_RISE(h, m_server);
        QVERIFY(settled(h));
        QTRY_VERIFY_WITH_TIMEOUT(s->audioTracks().size() == 6 && s->subtitleTracks().size() >= 3, 20000);
        // Waiting for the controls to hide gives the tap a known starting state. The usual delay
        // applies in this test.
        QTRY_VERIFY_WITH_TIMEOUT(!s->controlsVisible(), 10000);
        h.click(h.findVisible("playerScreen"));
        QTRY_VERIFY(h.findVisible("playerBottomBar"));
        h.click(h.findVisible("tracksButton"));
        QTRY_VERIFY(h.findVisible("audioRow5"));
        QVERIFY(settled(h));

        // Reads rows from 0 up to the first number with no visible row, so a position in the
        // result is also the row's number. Each entry has the form "title | line".
        const auto rows = [&](const QString& prefix) {
            QStringList out;
            for (int i = 0; QQuickItem* row = h.findVisible(prefix + QString::number(i)); ++i)
                out << UiHarness::findBelow(row, "tileTitle")->property("text").toString() + QStringLiteral(" | ") +
                           UiHarness::findBelow(row, "tileLine")->property("text").toString();
            return out;
        };
        const QStringList audio = rows(QStringLiteral("audioRow"));
        const QStringList subtitles = rows(QStringLiteral("subtitleRow"));
        // Looks for single rows and not the whole list, so the order and the other tracks may
        // change; on failure the message prints the rows that were found.
        QVERIFY2(audio.contains(QStringLiteral("Español (Latino) | Español Latino • AAC • Estéreo 2.0")),
                 qPrintable(audio.join(u'\n')));
        QVERIFY2(subtitles.contains(QStringLiteral("Español [Forzados] | Solo forzados • SUBRIP")),
                 qPrintable(subtitles.join(u'\n')));
        QVERIFY2(std::any_of(subtitles.cbegin(), subtitles.cend(),
                             [](const QString& r) { return r.startsWith(QStringLiteral("Inglés [SDH] | ")); }),
                 qPrintable(subtitles.join(u'\n')));
        for (const QString& r : audio + subtitles)
            QVERIFY2(!r.contains(u"unknown"), qPrintable(r));
        h.screenshot(QStringLiteral("player-tracks-sheet-mkv"));

        // The full Spanish track: its lines come every 4 s, so one is drawn within a few seconds.
        int full = -1;
        // The separator in the prefix matters: "Español | " matches the full track but not
        // "Español [Forzados] | ". The index found doubles as the row number for the click.
        for (int i = 0; i < subtitles.size(); ++i)
            if (subtitles.at(i).startsWith(QStringLiteral("Español | ")))
                full = i;
        QVERIFY2(full >= 0, qPrintable(subtitles.join(u'\n')));
        h.click(h.findVisible(QStringLiteral("subtitleRow%1").arg(full)));
        QTRY_VERIFY(s->currentSubtitleTrack().isValid() && !s->currentSubtitleTrack().isPseudo());
        QTRY_COMPARE(s->player()->currentSubtitleTrack().id, s->currentSubtitleTrack().id);
        h.click(h.findVisible("sheetCloseButton"));
        QTRY_VERIFY(!h.findVisible("tracksSheet"));
        QQuickItem* line = nullptr;
        // The text is empty between two subtitle lines, so the item merely existing is not enough:
        // it has to be visible and hold text at the same moment.
        QTRY_VERIFY_WITH_TIMEOUT((line = h.find(QStringLiteral("subtitleLine"))) && line->isVisible() &&
                                     !line->property("text").toString().isEmpty(),
                                 15000);
        h.screenshot(QStringLiteral("player-subtitle-mkv"));
    }

    // Pages popped back to back while the stack still animates: the playing page and the page
    // over it both go, nothing is left drawing into a page that is gone.
    void popsBackToBackMidAnimation_data() {
        QTest::addColumn<bool>("pageAbove");
        QTest::newRow("player under another page") << true;
        QTest::newRow("player during its own push") << false;
    }
    void popsBackToBackMidAnimation() {
        QFETCH(bool, pageAbove);
        ScreenFixture& f = *m_f;
        QVERIFY(prepare(f, DevServerProcess::DemoUser::Vip));
        UiHarness& h = *m_h;
        h.loadApp();
        const int depth = Navigator::instance()->depth();
        // A page under the player, so that two pops leave a page to return to.
        Navigator::instance()->pushPage(Navigator::Page::Plans, {{QStringLiteral("services"), QVariant::fromValue(f.services())}});
        QVERIFY(settled(h));
        QPointer<PlayerScreenState> s = push(h, f);
        QVERIFY(s);
        // Held separately, because the player may outlive its page or go with it, and both are
        // accepted at the end.
        QPointer<MpvPlayer> player = s->player();
        if (pageAbove) {
            VERIFY_FRAMES_RISE(h, m_server);
            Navigator::instance()->pushPage(Navigator::Page::Plans, {{QStringLiteral("services"), QVariant::fromValue(f.services())}});
            // Still in its push transition.
            QVERIFY(h.find(QStringLiteral("pageStack"))->property("busy").toBool());
            QVERIFY(Navigator::instance()->pop());
        }
        // No waiting between the pops: the first removes the player, the second the page under it.
        // With the page above, three pushes meet three pops; without it, two meet two, so the
        // depth returns to its start in both rows.
        QVERIFY(Navigator::instance()->pop());
        QVERIFY(Navigator::instance()->pop());
        QCOMPARE(Navigator::instance()->depth(), depth);
        QVERIFY(settled(h));
        QTRY_VERIFY_WITH_TIMEOUT(!s, 10000);
        QVERIFY(!player || player->isDisposed());
        // The state object being gone is not enough; the visual item must leave the window's tree
        // as well.
        QTRY_VERIFY(!h.find(QStringLiteral("playerScreen")));
        // The window still draws.
        QVERIFY(!h.grab().isNull());
    }
};

KAVRO_TEST_MAIN(PlayerUiTest)
#include "tst_player_ui.moc"
