/*
 * Drives PlayerScreenState, the state object of the player page, through ScreenFixture's scripted
 * HTTP server. The static decision functions are checked first, from tables of flags or texts. The
 * other tests build a page with page() or heldPage(), call start(), and then feed it server
 * answers, key presses, or player signals emitted by hand in place of real playback. Checks that
 * depend on the server or on a timer poll with the QTRY macros, while those straight after a
 * Q_EMIT expect the handler to have run already. Held answers fix the order of events where a
 * close, a retry or a reopen overlaps a running resolution.
 */
#include "TestMain.h"
#include "ScreenFixture.h"
#include "StdoutCapture.h"

#include "presentation/screens/player/PlayerScreenState.h"
#include "presentation/views/WindowFrameController.h"

#include <QSignalSpy>

using namespace kavro;
using Panel = PlayerScreenState::Panel;
using Action = PlayerScreenState::ErrorAction;

// Lets the two enums be stored in test table columns and fetched again by type. The macro has to
// stand at global scope, outside any namespace.
Q_DECLARE_METATYPE(PlayerScreenState::Panel)
Q_DECLARE_METATYPE(PlayerScreenState::ErrorAction)

namespace {

// The six messages must match the page's wording letter for letter. The tables below compare whole
// strings, so a changed text in the page has to be changed here too.
const QString kConnection = QStringLiteral(
    "Se interrumpió la conexión con el servidor de streaming. Por favor, verifica tu conexión a internet o reintenta.");
const QString kForbidden = QStringLiteral("El enlace de streaming ha expirado o no tienes permisos suficientes.");
const QString kNotFound = QStringLiteral("El contenido solicitado no se encuentra disponible temporalmente.");
const QString kFormat = QStringLiteral("El formato de video o audio no es compatible con el dispositivo.");
const QString kToken = QStringLiteral("No se pudo obtener el enlace de reproducción. Reintenta en unos instantes.");
const QString kOther = QStringLiteral("Ocurrió un error al reproducir el video. Por favor, reintenta.");

// Counts by path, so a request to any other endpoint does not disturb the tests that wait for
// exactly one or two resolutions. Each comparison adds 0 or 1.
int streamRequests(ScriptedHttpServer& server) {
    int n = 0;
    for (const auto& r : server.requests())
        n += r.path() == "/api/stream";
    return n;
}

}  // namespace

// Tests that need a page declare the ScreenFixture before it. Locals are destroyed in reverse
// order, so the page goes first, while the services it was given still exist.
class PlayerScreenTest : public QObject {
    Q_OBJECT

    // A page on a fixture's server; with a token unless told otherwise.
    std::unique_ptr<PlayerScreenState> page(ScreenFixture& f, bool withToken = true) {
        // Waits until the token is saved, because start() without one ends at the sign-in panel
        // and sends no request.
        if (withToken)
            ScreenFixture::await(f.api().saveToken(QStringLiteral("tok-secret")));
        auto state = std::make_unique<PlayerScreenState>();
        state->setServices(f.services());
        state->setProperty("title", QStringLiteral("La Ciudad"));
        // The .invalid top-level domain is reserved, so a stray request to this address cannot
        // reach a real host.
        state->setProperty("streamUrl", QStringLiteral("https://cdn.kavro.invalid/mov/parte-1"));
        return state;
    }

    // A started page whose first resolution the server holds.
    std::unique_ptr<PlayerScreenState> heldPage(ScreenFixture& f, const QByteArray& body, int status) {
        // The held answer is registered before start(), so the first request already meets it. The
        // page then stays in its resolving state until the test calls releaseHeld(), or for the
        // whole test if it never does.
        ScriptedResponse held = ScriptedResponse::json(body, status);
        held.hold = true;
        f.server().on("GET", "/api/stream", held);
        auto state = page(f);
        state->start();
        return state;
    }

private Q_SLOTS:
    // The options are static and apply to pages built later, so they are set once here, before the
    // first test creates one.
    void initTestCase() { PlayerScreenState::setPlayerOptions({QStringLiteral("null"), false}); }

    // Each row with a panel sets its own flag and every flag of lower priority. A changed order of
    // checks in panelFor() therefore fails at least one row: if the limit were tested before the
    // login, the sign-in row would give PlanLimit.
    void panelPriority_data() {
        QTest::addColumn<bool>("connecting");
        QTest::addColumn<bool>("login");
        QTest::addColumn<bool>("limit");
        QTest::addColumn<bool>("error");
        QTest::addColumn<Panel>("panel");
        QTest::newRow("nothing") << false << false << false << false << Panel::None;
        QTest::newRow("connecting over all") << true << true << true << true << Panel::Connecting;
        QTest::newRow("sign-in over limit and error") << false << true << true << true << Panel::SignIn;
        QTest::newRow("limit over error") << false << false << true << true << Panel::PlanLimit;
        QTest::newRow("error alone") << false << false << false << true << Panel::Error;
    }
    void panelPriority() {
        QFETCH(bool, connecting);
        QFETCH(bool, login);
        QFETCH(bool, limit);
        QFETCH(bool, error);
        QFETCH(Panel, panel);
        // The flags are filled by position: connecting, login, limit, error. All four are bools,
        // so swapping two of them still compiles and only shows as wrong panels.
        QCOMPARE(PlayerScreenState::panelFor({connecting, login, limit, error}), panel);
    }

    // Covers two decisions from one set of inputs: whether the video layer shows, and whether the
    // buffering spinner lies over it. The error flag overrides both.
    void layersShown_data() {
        QTest::addColumn<bool>("resolved");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("buffering");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("spinner");
        // The qint64 casts are needed because a cell must have exactly its column's type. A plain
        // 0 would be an int and stop the test run.
        QTest::newRow("not resolved") << false << false << false << false << qint64(0) << false << false;
        // Playing at position 0 counts as still opening, so the spinner shows although buffering
        // is false. In the next row a position of 40 is enough to remove it.
        QTest::newRow("opening: playing at zero") << true << false << false << true << qint64(0) << true << true;
        QTest::newRow("first position") << true << false << false << true << qint64(40) << true << false;
        // Past the start only the buffering flag brings the spinner back. The paused row has the
        // same position without it and shows none.
        QTest::newRow("cache stall") << true << false << true << true << qint64(9000) << true << true;
        QTest::newRow("paused") << true << false << false << false << qint64(9000) << true << false;
        // Has both reasons for a spinner, buffering and playing at zero, to show that the error
        // flag outranks them.
        QTest::newRow("error card hides both") << true << true << true << true << qint64(0) << false << false;
    }
    void layersShown() {
        QFETCH(bool, resolved);
        QFETCH(bool, error);
        QFETCH(bool, buffering);
        QFETCH(bool, playing);
        QFETCH(qint64, position);
        QFETCH(bool, video);
        QFETCH(bool, spinner);
        // Only the error flag varies here; the connecting, login and limit flags stay false in
        // every row.
        const PlayerScreenState::Flags flags{false, false, false, error};
        QCOMPARE(PlayerScreenState::showsVideoFor(resolved, flags), video);
        QCOMPARE(PlayerScreenState::bufferingIndicatorFor(buffering, playing, position, flags), spinner);
    }

    // Sorts a player error line into ignoring it, reopening the stream or showing the error card.
    // The retries column is the number of reopens already used: 0 and 1 still allow another, 2
    // leads to the card.
    void errorAction_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("retries");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<Action>("action");
        QTest::newRow("empty") << "" << 0 << false << Action::Ignore;
        QTest::newRow("ffurl_read") << "ffurl_read returned 0xffffffff" << 0 << false << Action::Ignore;
        QTest::newRow("tcp") << "tcp: Connection reset" << 0 << false << Action::Ignore;
        // The upper-case prefix shows that the match ignores case.
        QTest::newRow("tls, any case") << "TLS: handshake" << 0 << false << Action::Ignore;
        QTest::newRow("failed to open, first") << "Failed to open http://x/dl?…" << 0 << false << Action::Reopen;
        QTest::newRow("cannot open, second") << "Cannot open file" << 1 << false << Action::Reopen;
        QTest::newRow("third open failure: card") << "Failed to open x" << 2 << false << Action::Card;
        // One reopen is used and its delay is still running, so a repeated open failure must
        // neither start another nor show the card.
        QTest::newRow("while a reopen waits: nothing more") << "Failed to open x" << 1 << true << Action::Ignore;
        QTest::newRow("other line") << "Error decoding audio" << 0 << false << Action::Card;
        // A waiting reopen silences open failures only. A line of another kind still brings up the
        // card.
        QTest::newRow("other line while a reopen waits") << "codec failure" << 1 << true << Action::Card;
    }
    void errorAction() {
        QFETCH(QString, text);
        QFETCH(int, retries);
        QFETCH(bool, pending);
        QFETCH(Action, action);
        QCOMPARE(PlayerScreenState::errorActionFor(text, retries, pending), action);
    }

    // Maps raw player texts to the messages above. The first rows take one keyword each; the last
    // ones hold several keywords or an address, and so fix the order of the checks.
    void friendlyError_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QStringList connection = {"ffurl_read", "0xffffff", "tcp:", "connection refused", "connection reset",
                                        "connection closed", "timed out", "etimedout", "network", "broken pipe",
                                        "end of file", "eof", "failed to open"};
        // Makes one row per keyword, in upper case and between other words. For example "timed
        // out" becomes "x TIMED OUT y", which matches only if case is ignored and the word may
        // stand anywhere in the text.
        for (const QString& word : connection)
            QTest::newRow(qPrintable("connection: " + word)) << "x " + word.toUpper() + " y" << kConnection;
        QTest::newRow("403") << "HTTP error 403" << kForbidden;
        QTest::newRow("forbidden") << "Forbidden" << kForbidden;
        QTest::newRow("404") << "HTTP error 404" << kNotFound;
        QTest::newRow("not found") << "Not Found" << kNotFound;
        QTest::newRow("codec") << "unknown codec" << kFormat;
        QTest::newRow("format") << "bad format" << kFormat;
        QTest::newRow("demux") << "demuxer error" << kFormat;
        QTest::newRow("token") << "token expired" << kToken;
        QTest::newRow("resolv") << "No se pudo resolver el enlace de streaming de KAVRO." << kToken;
        QTest::newRow("none") << "something odd" << kOther;
        // The text fits the connection group and the forbidden group. The connection words are
        // tried first, so 403 does not decide.
        QTest::newRow("failed to open before 403") << "Failed to open: 403 Forbidden" << kConnection;
        QTest::newRow("403 before 404") << "403 then 404" << kForbidden;
        // The address contains 404, token and eof, each of which would pick a message. Once it is
        // removed only "Bad here" is left, which matches nothing and gives the general text.
        QTest::newRow("address stripped first") << "Bad http://h/404/token?x=eof here" << kOther;
        // With the address removed, "forbidden" is gone and "not found" decides. If it stayed, the
        // forbidden message would win, as it is tested before the 404 group.
        QTest::newRow("https address stripped") << "x https://h/forbidden not found" << kNotFound;
        // An upper-case scheme is not recognised as an address, so the text keeps its 404 and that
        // selects the message. Keywords ignore case, but the removal of addresses does not.
        QTest::newRow("address is case-sensitive") << "HTTP://h/404" << kNotFound;
    }
    void friendlyError() {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(PlayerScreenState::_formatUserFriendlyError(text), message);
    }

    void noTokenShowsSignInWithoutAnyRequest() {
        ScreenFixture f;
        auto s = page(f, false);
        // A page counts as connecting from its creation, before start() is called.
        QCOMPARE(s->panel(), Panel::Connecting);
        s->start();
        QTRY_COMPARE(s->panel(), Panel::SignIn);
        QVERIFY(!s->isConnecting());
        // Zero requests show that the missing token is noticed locally and not through a refusal
        // by the server.
        QCOMPARE(f.server().requestCount(), 0);
    }

    // Only a 403 whose error is plan_limit_reached opens the plan limit panel, with the server's
    // message or, when there is none, a built-in text. Another 403, a 503 and a 200 with an empty
    // URL all end in the error panel with the same text.
    void resolutionOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Panel>("panel");
        QTest::addColumn<QString>("text");
        QTest::newRow("plan limit with message")
            << 403 << QByteArray(R"({"error":"plan_limit_reached","message":"Usaste tus 3 vistas de hoy."})")
            << Panel::PlanLimit << "Usaste tus 3 vistas de hoy.";
        QTest::newRow("plan limit without message")
            << 403 << QByteArray(R"({"error":"plan_limit_reached"})") << Panel::PlanLimit
            << "Has alcanzado el límite diario de visualizaciones de tu plan.";
        QTest::newRow("other 403") << 403 << QByteArray(R"({"error":"nope"})") << Panel::Error << kToken;
        QTest::newRow("503") << 503 << QByteArray(R"({"error":"fault_injected"})") << Panel::Error << kToken;
        QTest::newRow("no url") << 200 << QByteArray(R"({"stream_url":""})") << Panel::Error << kToken;
    }
    void resolutionOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(Panel, panel);
        QFETCH(QString, text);
        ScreenFixture f;
        f.server().on("GET", "/api/stream", ScriptedResponse::json(body, status));
        auto s = page(f);
        s->start();
        QTRY_COMPARE(s->panel(), panel);
        // The plan limit and the error card keep their texts in separate members, so the panel
        // decides which one is compared.
        QCOMPARE(panel == Panel::PlanLimit ? s->planLimitText() : s->errorText(), text);
        // No outcome in this table may leave a resolved address behind, not even the 200 with an
        // empty one.
        QCOMPARE(s->resolvedUrlText(), QString());
        // Reads the last recorded request, which must be the resolution, to check that the saved
        // token was sent as a bearer token.
        const RecordedRequest request = f.server().requests().last();
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-secret"));
    }

    void closedDuringResolutionAppliesNothing() {
        ScreenFixture f;
        auto s = heldPage(f, R"({"error":"plan_limit_reached"})", 403);
        // The request must have reached the server before close(). Otherwise there would be no
        // resolution under way to interrupt and nothing for releaseHeld() to release.
        QTRY_COMPARE(f.server().heldCount(), 1);
        // The spy is attached before close(), so the zero expected at the end covers closing
        // itself as well as the late answer.
        QSignalSpy changes(s.get(), &PlayerScreenState::stateChanged);
        QVERIFY(s->close());
        QVERIFY(!s->close());  // a second close (Escape pressed twice) does nothing
        QVERIFY(s->player()->isDisposed());
        QVERIFY(f.server().releaseHeld());
        // A later request on the same client answers after the held one was delivered.
        f.server().on("GET", "/api/stream", ScriptedResponse::json(R"({"error":"x"})", 500));
        // Waits for a full round trip on the same client. Checking right after releaseHeld() could
        // pass merely because the old answer had not arrived yet.
        ScreenFixture::await(f.api().resolveStream(QStringLiteral("x")));
        // The page stays as it was when it closed. Had the released 403 been applied, connecting
        // would have ended and the plan limit been set.
        QVERIFY(s->isConnecting());
        QVERIFY(!s->planLimitReached());
        QCOMPARE(changes.count(), 0);
    }

    // A retry while an older resolution is out: the older answer lands on nothing.
    void newestStartWins() {
        ScreenFixture f;
        int seen = 0;
        f.server().setHandler([&seen](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
            if (r.path() != "/api/stream")
                return std::nullopt;
            // The two answers differ so that their effects can be told apart: the first would show
            // the plan limit, later ones the error card. Both are held, so the test decides when
            // they arrive.
            ScriptedResponse answer = ++seen == 1
                                          ? ScriptedResponse::json(R"({"error":"plan_limit_reached"})", 403)
                                          : ScriptedResponse::json(R"({"error":"x"})", 500);
            answer.hold = true;
            return answer;
        });
        auto s = page(f);
        s->start();
        QTRY_COMPARE(f.server().heldCount(), 1);
        s->retry();
        // Two held answers mean that both resolutions are out at once. Releasing earlier would
        // only test one start after another.
        QTRY_COMPARE(f.server().heldCount(), 2);
        bool limitShown = false;
        // Looks at every state change. A plan limit that appeared for a moment would be
        // overwritten by the second answer, and a check of the final panel alone would miss it.
        connect(s.get(), &PlayerScreenState::stateChanged, s.get(), [&] { limitShown |= s->planLimitReached(); });
        QVERIFY(f.server().releaseHeld());  // the first start's answer: a plan limit
        QVERIFY(f.server().releaseHeld());
        QTRY_COMPARE(s->panel(), Panel::Error);
        QVERIFY(!limitShown);
        QCOMPARE(s->errorText(), kToken);
    }

    // Two failed-open lines, then "Reintentar" while the reopen waits: one pending reopen,
    // cancelled by the manual start, so only one new resolution goes out.
    void oneReopenAtATime() {
        ScreenFixture f;
        auto s = heldPage(f, R"({"error":"x"})", 500);
        // Waits for the request of start() itself, so that the count of 2 further down can only
        // come from the retry.
        QTRY_COMPARE(streamRequests(f.server()), 1);
        // The first line schedules a reopen and raises the count to 1. The second meets the
        // pending reopen and is ignored, so the count stays at 1 instead of reaching 2.
        Q_EMIT s->player()->errorOccurred(QStringLiteral("Failed to open http://h/dl?…"));
        Q_EMIT s->player()->errorOccurred(QStringLiteral("Failed to open http://h/dl?…"));
        QCOMPARE(s->retryCount(), 1);
        QVERIFY(s->isReopenPending());
        s->retry();
        QVERIFY(!s->isReopenPending());
        // A manual retry clears the count, which gives the new start its full number of automatic
        // reopens again.
        QCOMPARE(s->retryCount(), 0);
        QTRY_COMPARE(streamRequests(f.server()), 2);
    }

    void reopenRunsAfterItsDelay() {
        ScreenFixture f;
        auto s = heldPage(f, R"({"error":"x"})", 500);
        QTRY_COMPARE(streamRequests(f.server()), 1);
        Q_EMIT s->player()->errorOccurred(QStringLiteral("Cannot open file"));
        // The second request goes out only after the reopen delay, so the wait is longer than the
        // usual 5 seconds of QTRY_COMPARE.
        QTRY_COMPARE_WITH_TIMEOUT(streamRequests(f.server()), 2, 10000);
        // An automatic reopen keeps the count, unlike retry(). If it were cleared here, a stream
        // that never opens would be reopened without end and the error card would not appear.
        QCOMPARE(s->retryCount(), 1);
    }

    void errorLinesPrintedWithoutToken() {
        ScreenFixture f;
        f.server().on("GET", "/api/stream", ScriptedResponse::json(R"({"error":"x"})", 500));
        auto s = page(f);
        s->start();
        QTRY_COMPARE(s->panel(), Panel::Error);
        // Capturing starts once the failed resolution has settled, so the text holds what the two
        // lines below print and not the output of the start.
        StdoutCapture out;
        Q_EMIT s->player()->errorOccurred(QStringLiteral("HTTP error 403 Forbidden http://h/dl?token=abcdef123"));
        Q_EMIT s->player()->errorOccurred(QStringLiteral("Failed to open http://h/dl?token=abcdef123"));
        const QByteArray printed = out.text();
        // Standard output is restored before the checks, so that a failure message reaches the
        // real output and not the capture.
        out.restore();
        // The first line sets the card's text. The second is an open failure with no reopen used
        // yet, so it schedules a reopen and leaves that text alone.
        QCOMPARE(s->errorText(), kForbidden);
        // The printed address ends at the question mark. The host and path stay readable in the
        // log while the query with the token is cut off.
        QVERIFY(printed.contains("[KAVRO Player MPV Log/Error]: HTTP error 403 Forbidden http://h/dl?"));
        QVERIFY2(!printed.contains("abcdef123"), printed.constData());
    }

    void tearDownClearsFullScreenBeforeDisposing() {
        ScreenFixture f;
        auto s = page(f, false);
        s->start();
        QTRY_COMPARE(s->panel(), Panel::SignIn);
        // The controller is a single instance shared by the whole process, so full screen left on
        // by one page would still be on for the next.
        WindowFrameController::instance()->setFullScreen(true);
        // Starts as true, so the test also fails if disposedChanged is never emitted. The lambda
        // records the mode at the moment of disposal, which a check after close() could not tell.
        bool fullScreenAtDispose = true;
        connect(s->player(), &MpvPlayer::disposedChanged, s.get(),
                [&] { fullScreenAtDispose = WindowFrameController::instance()->isFullScreen(); });
        QSignalSpy changes(s.get(), &PlayerScreenState::stateChanged);
        QVERIFY(s->close());
        QVERIFY(s->player()->isDisposed());
        QVERIFY(!fullScreenAtDispose);
        // Subscriptions are gone: a late player event reaches nothing.
        Q_EMIT s->player()->playingChanged(true);
        // With no reopen used, this line would schedule one on a live page. That none is pending
        // shows the page no longer listens.
        Q_EMIT s->player()->errorOccurred(QStringLiteral("Failed to open x"));
        QCOMPARE(changes.count(), 0);
        QVERIFY(!s->isReopenPending());
    }

    // The limit is strict: 5000 ms starts from the beginning and 5001 ms resumes. The value -1
    // stands for no stored position.
    void startPositionAboveFiveSecondsOnly_data() {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<bool>("resume");
        QTest::newRow("absent") << qint64(-1) << false;
        QTest::newRow("5000") << qint64(5000) << false;
        QTest::newRow("5001") << qint64(5001) << true;
    }
    void startPositionAboveFiveSecondsOnly() {
        QFETCH(qint64, start);
        QFETCH(bool, resume);
        ScreenFixture f;
        auto s = page(f, false);
        s->setProperty("startPositionMillis", start);
        s->start();
        // Read straight after start() without waiting, so the resume position has to be worked out
        // within that call, whatever becomes of the resolution.
        QCOMPARE(s->resumePositionMillis().has_value(), resume);
    }

    // The controls hide 4 s after playback starts, with no input: "playing" is reported after the
    // open completed, so the start of playing itself must start the timer. A drag holds them.
    void controlsHideOnTheirOwn() {
        ScreenFixture f;
        auto s = page(f, false);
        s->start();
        QVERIFY(s->controlsVisible());
        QVERIFY(!s->isHideControlsTimerActive());  // paused: the controls stay
        Q_EMIT s->player()->playingChanged(true);
        QVERIFY(s->isHideControlsTimerActive());
        // The limit of 8 seconds is twice the hiding delay, which leaves room for a slow machine.
        QTRY_VERIFY_WITH_TIMEOUT(!s->controlsVisible(), 8000);
        s->_toggleControls();
        QVERIFY(s->controlsVisible());
        s->startDrag(0.5);
        // Beginning a drag leaves the timer running instead of stopping it. The drag is taken into
        // account only when the timer fires: it then ends without hiding the controls.
        QVERIFY(s->isHideControlsTimerActive());
        QTRY_VERIFY_WITH_TIMEOUT(!s->isHideControlsTimerActive(), 8000);  // it fired during the drag
        QVERIFY(s->controlsVisible());
        QCOMPARE(s->seekValue(), 0.5);
        Q_EMIT s->player()->positionChanged(1000);  // ignored while dragging
        // The slider stays under the finger. Without this rule each position report would pull it
        // back to the place being played.
        QCOMPARE(s->seekValue(), 0.5);
        s->endDrag(0.25);
        QVERIFY(!s->isDragging());
        // The earlier timer has already run out, so endDrag() has to start a new one. Otherwise
        // the controls would stay visible until the next input.
        QVERIFY(s->isHideControlsTimerActive());
    }

    // The key map, key presses only, each with its toast.
    void keys_data() {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("playing");
        QTest::addColumn<QString>("feedback");
        QTest::addColumn<qint64>("position");  // after the keys; -1: not checked
        QTest::addColumn<double>("rate");
        QTest::newRow("space while paused") << QList<int>{Qt::Key_Space} << false << "Reproducir" << qint64(-1) << 1.0;
        QTest::newRow("enter while playing") << QList<int>{Qt::Key_Return} << true << "Pausa" << qint64(-1) << 1.0;
        // From 55 000 a step of 10 000 would reach 65 000. It stops at the duration of 60 000,
        // while the toast still names the full step.
        QTest::newRow("right near the end clamps") << QList<int>{Qt::Key_Right} << true << "+10s" << qint64(60'000) << 1.0;
        // Six steps of 10 000 from 55 000 give 45 000, 35 000, 25 000, 15 000, 5 000 and then 0
        // instead of -5 000.
        QTest::newRow("left to the start clamps at 0") << QList<int>(6, Qt::Key_Left) << true << "-10s" << qint64(0) << 1.0;
        QTest::newRow("] twice") << QList<int>{Qt::Key_BracketRight, Qt::Key_BracketRight} << true << "Velocidad: 1.5x"
                                 << qint64(-1) << 1.5;
        // The rate starts at 1.0. Two presses bring it down to 0.5, and the third goes round to
        // the highest rate, 2.0.
        QTest::newRow("[ wraps from 0.5") << QList<int>{Qt::Key_BracketLeft, Qt::Key_BracketLeft, Qt::Key_BracketLeft}
                                          << true << "Velocidad: 2.0x" << qint64(-1) << 2.0;
        // Subtitles can be switched off even when there are no tracks, so S always has something
        // to announce. With A in the next row there is no choice, and no toast appears.
        QTest::newRow("S with no tracks") << QList<int>{Qt::Key_S} << true << "Subtítulos: Desactivados" << qint64(-1) << 1.0;
        QTest::newRow("A with no tracks") << QList<int>{Qt::Key_A} << true << "" << qint64(-1) << 1.0;
        QTest::newRow("media pause") << QList<int>{Qt::Key_MediaPause} << true << "Pausa" << qint64(-1) << 1.0;
        QTest::newRow("media play/pause, no toast") << QList<int>{Qt::Key_MediaTogglePlayPause} << true << ""
                                                    << qint64(-1) << 1.0;
    }
    void keys() {
        QFETCH(QList<int>, keys);
        QFETCH(bool, playing);
        QFETCH(QString, feedback);
        QFETCH(qint64, position);
        QFETCH(double, rate);
        ScreenFixture f;
        auto s = page(f, false);
        s->start();
        // The duration is reported before any key is pressed, since seeking to the right is
        // limited by it. Both values go in as player signals because no media is loaded.
        Q_EMIT s->player()->durationChanged(60'000);
        Q_EMIT s->player()->positionChanged(55'000);
        if (playing)
            Q_EMIT s->player()->playingChanged(true);
        // Each key must be reported as handled, including those that show no toast. The last
        // argument says whether the press is an automatic repeat.
        for (int key : keys)
            QVERIFY(s->keyActions()->handleKey(key, Qt::NoModifier, false));
        QCOMPARE(s->feedbackText(), feedback);
        if (position >= 0)
            QCOMPARE(s->position(), position);
        QCOMPARE(s->playbackRate(), rate);
        QVERIFY(s->isShown());
    }

    void volumeAndMuteKeys() {
        ScreenFixture f;
        auto s = page(f, false);
        s->start();
        MpvPlayer* p = s->player();
        // The player's volume is polled because it follows a change with some delay, whereas the
        // toast is there as soon as the key was handled.
        QTRY_COMPARE(p->volume(), 100.0);
        QVERIFY(s->keyActions()->handleKey(Qt::Key_Up, Qt::NoModifier, false));
        // At 100 the Up key cannot raise the volume further, yet it still shows the toast with the
        // unchanged value.
        QCOMPARE(s->feedbackText(), QStringLiteral("Volumen: 100%"));
        QVERIFY(s->keyActions()->handleKey(Qt::Key_Down, Qt::NoModifier, false));
        QCOMPARE(s->feedbackText(), QStringLiteral("Volumen: 90%"));
        QTRY_COMPARE(p->volume(), 90.0);
        QVERIFY(s->keyActions()->handleKey(Qt::Key_M, Qt::NoModifier, false));
        QCOMPARE(s->feedbackText(), QStringLiteral("Silenciado"));
        QTRY_COMPARE(p->volume(), 0.0);
        QVERIFY(s->keyActions()->handleKey(Qt::Key_M, Qt::NoModifier, false));
        QCOMPARE(s->feedbackText(), QStringLiteral("Sonido activado"));
        QTRY_COMPARE(p->volume(), 100.0);  // not the 90 before muting
        // The toast goes after its time.
        QTRY_COMPARE_WITH_TIMEOUT(s->feedbackText(), QString(), 3000);
    }

    // Escape in window mode leaves the page; the episode keys belong to pages with episodes.
    void escapeAndEpisodeKeys() {
        ScreenFixture f;
        int next = 0;
        auto s = page(f, false);
        // Only the next action is set, so the page has a next episode but no previous one. The
        // action is bound to the page and wrapped in a QVariant to pass as a property.
        s->setProperty("nextEpisodeAction", QVariant::fromValue(PageAction::bind(s.get(), [&next](const QVariant&) { ++next; })));
        s->start();
        QVERIFY(s->hasNextEpisode());
        QVERIFY(!s->hasPreviousEpisode());
        QVERIFY(s->keyActions()->handleKey(Qt::Key_MediaNext, Qt::NoModifier, false));
        QCOMPARE(next, 1);
        // Without a previous action the key is reported as not handled, which leaves it free for
        // others.
        QVERIFY(!s->keyActions()->handleKey(Qt::Key_MediaPrevious, Qt::NoModifier, false));
        // A held key does nothing more.
        QVERIFY(s->keyActions()->handleKey(Qt::Key_MediaNext, Qt::NoModifier, true));
        QCOMPARE(next, 1);
        QVERIFY(s->keyActions()->handleKey(Qt::Key_Escape, Qt::NoModifier, false));
        QVERIFY(!s->isShown());
    }

    // A and S go round the lists the player reported, with their toasts; the badge follows.
    void trackRounds() {
        ScreenFixture f;
        auto s = page(f, false);
        s->start();
        QCOMPARE(s->badgeLabel(), QStringLiteral("HD • Audio"));
        const auto t = [](const char* id, const char* lang) { return PlayerTrack{id, {}, lang, {}, {}, false}; };
        // The audio list has the two pseudo entries and two real tracks, the subtitle list the two
        // pseudo entries and one track. The badge counts only real ones: two audio tracks make
        // "Dual Audio" and one subtitle makes "Sub".
        Q_EMIT s->player()->tracksChanged(PlayerTrack::pseudoList() + QList{t("1", "spa"), t("2", "eng")},
                                          PlayerTrack::pseudoList() + QList{t("3", "es-419")});
        Q_EMIT s->player()->widthChanged(1920);
        Q_EMIT s->player()->heightChanged(800);
        // A wide picture of 1920 by 800 is still labelled 1080p, so its height alone does not
        // choose the label.
        QCOMPARE(s->badgeLabel(), QStringLiteral("1080p • Dual Audio • Sub"));
        QVERIFY(s->hasTrackChoice());
        QStringList toasts;
        for (int i = 0; i < 4; ++i) {
            s->keyActions()->handleKey(Qt::Key_A, Qt::NoModifier, false);
            toasts << s->feedbackText();
        }
        for (int i = 0; i < 4; ++i) {
            s->keyActions()->handleKey(Qt::Key_S, Qt::NoModifier, false);
            toasts << s->feedbackText();
        }
        // Audio goes through its four entries once, the "no" entry coming before the real tracks.
        // Subtitles put the off entry last and have three stops, so the fourth press is back at
        // the automatic one.
        QCOMPARE(toasts, (QStringList{"Audio: Automático", "Audio: Pista de Audio no", "Audio: Español", "Audio: Inglés",
                                      "Subtítulos: Automático", "Subtítulos: Español (Latino)", "Subtítulos: Desactivados",
                                      "Subtítulos: Automático"}));
        QCOMPARE(s->currentAudioTrack().id, QStringLiteral("2"));
        // A row of the sheet is named by its position.
        s->selectAudioTrack(PlayerTrack{"7", {}, {}, {}, {}, false}, 4);
        QCOMPARE(s->feedbackText(), QStringLiteral("Audio: Pista de Audio 5"));
        QCOMPARE(s->currentAudioTrack().id, QStringLiteral("7"));
    }
};

// The class with Q_OBJECT is declared in this source file, so moc's output has to be included
// after it, or the program does not link.
KAVRO_TEST_MAIN(PlayerScreenTest)
#include "tst_player_screen.moc"
