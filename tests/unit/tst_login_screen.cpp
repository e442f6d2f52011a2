/*
 * Runs the login page's state object against a scripted HTTP server and checks its pure helpers
 * (layout, texts, lifetimes, QR drawing) directly. LoginFixture scripts pending answers for the QR
 * and code methods, shortens the poll intervals and hands its services to the state; a test then
 * overrides single answers and calls start() or a token action. Answers can be held and released
 * by path, which lets a test fix the order in which requests and replies overlap. Results are read
 * from the state, the stored token and the server's list of requests, mostly with QTRY macros
 * because the work is asynchronous.
 */
#include "TestMain.h"
#include "ScreenFixture.h"

#include "data/services/ApiService.h"
#include "platform/Clipboard.h"
#include "presentation/screens/login/LoginScreenState.h"
#include "presentation/views/QrCodeItem.h"

#include <QSignalSpy>

#include <boost/json/parse.hpp>

using namespace kavro;
using namespace std::chrono_literals;

namespace {

const QByteArray kQrGenerate = "/api/auth/qr/generate";
const QByteArray kQrCheck = "/api/auth/qr/check";
const QByteArray kCodeGenerate = "/api/auth/activate/code";
const QByteArray kCodeCheck = "/api/auth/activate/check";
const QByteArray kToken = "/api/auth/token";

// The parts are joined as plain text, so a token or name passed in must need no JSON escaping.
QByteArray signedIn(const QByteArray& token, const QByteArray& name) {
    return "{\"status\":\"authenticated\",\"token\":\"" + token + "\",\"user\":{\"first_name\":\"" + name + "\"}}";
}

// The server keeps such an answer back until releaseHeld() is called for its path; until then the
// request counts in heldCount() and stays in flight for the client.
ScriptedResponse held(const QByteArray& body) {
    ScriptedResponse r = ScriptedResponse::json(body);
    r.hold = true;
    return r;
}

// Counts from the start of the server's request list and ignores the HTTP method, so tests that
// look for further requests take a count first and compare with it.
int countOf(const ScriptedHttpServer& server, const QByteArray& path) {
    int n = 0;
    for (const RecordedRequest& r : server.requests())
        n += r.path() == path;
    return n;
}

// A login page against a scripted service: a QR session and a code that stay pending.
struct LoginFixture {
    // Declared before `state`, which works with its services: members are destroyed in reverse
    // order, so the state goes first.
    ScreenFixture f;
    LoginScreenState state;

    // At 40 ms several polls fit in a short wait. Tests of the token field pass an hour instead,
    // which keeps poll ticks out of them.
    explicit LoginFixture(std::chrono::milliseconds poll = 40ms) {
        AppSettings s = ApiConstants::settings();
        s.botHandle = QStringLiteral("@KavroPruebaBot");
        s.botUrl = QStringLiteral("https://t.me/KavroPruebaBot");
        ApiConstants::setSettings(s);
        // There is no "expires_in" here, so the QR session has no expiry and is not renewed during
        // a test; the code below gets 900 seconds.
        f.server().on("POST", kQrGenerate, ScriptedResponse::json(
            R"({"session_id":"s1","qr_link":"https://t.me/KavroPruebaBot?start=login_s1"})"));
        f.server().on("POST", kCodeGenerate, ScriptedResponse::json(R"({"code":"KVR-AB12","expires_in":900})"));
        f.server().on("GET", kQrCheck, ScriptedResponse::json(R"({"status":"pending"})"));
        f.server().on("GET", kCodeCheck, ScriptedResponse::json(R"({"status":"pending"})"));
        state.setServices(f.services());
        state.qrPoll()->setInterval(poll);
        state.codePoll()->setInterval(poll);
    }
    // Folds two cases into one: a wait that ends without a result and an answer that no token is
    // saved both read as nullopt.
    std::optional<QString> storedToken() { return ScreenFixture::await(f.api().getSavedToken()).value_or(std::nullopt); }
};

}  // namespace

class LoginScreenTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows sit on both sides of the limits at 900 and 650. Content width is the window less
    // both margins, capped at 1100: 1280 - 64 = 1216 becomes 1100, 900 - 64 = 836 stays, and 649 -
    // 32 = 617 uses the narrow margin.
    void layout_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<bool>("split");
        QTest::addColumn<qreal>("marginH");
        QTest::addColumn<qreal>("contentWidth");
        QTest::addColumn<qreal>("stagePaddingH");
        QTest::addColumn<bool>("buttonsInRow");
        QTest::newRow("1280: split, 1100 at most") << 1280.0 << true << 32.0 << 1100.0 << 36.0 << true;
        QTest::newRow("900: split") << 900.0 << true << 32.0 << 836.0 << 36.0 << true;
        QTest::newRow("899: one column") << 899.0 << false << 32.0 << 835.0 << 36.0 << true;
        QTest::newRow("650: roomy margins") << 650.0 << false << 32.0 << 586.0 << 36.0 << true;
        QTest::newRow("649: narrow margins") << 649.0 << false << 16.0 << 617.0 << 20.0 << true;
        QTest::newRow("320: buttons stacked") << 320.0 << false << 16.0 << 288.0 << 20.0 << false;
    }

    void layout() {
        QFETCH(qreal, width);
        QFETCH(bool, split);
        QFETCH(qreal, marginH);
        QFETCH(qreal, contentWidth);
        QFETCH(qreal, stagePaddingH);
        QFETCH(bool, buttonsInRow);
        const LoginLayout l = LoginScreenState::layoutFor(width);
        QCOMPARE(l.split, split);
        QCOMPARE(l.marginH, marginH);
        QCOMPARE(l.contentWidth, contentWidth);
        QCOMPARE(l.stagePaddingH, stagePaddingH);
        QCOMPARE(l.codeButtonsInRow, buttonsInRow);
        // The two columns share the space left by the gap in the ratio 5 to 6 and must add up
        // exactly to the content width; unsplit, the stage takes all of it.
        if (split) {
            QCOMPARE(l.leftWidth / l.stageWidth, 5.0 / 6.0);
            QCOMPARE(l.leftWidth + l.gap + l.stageWidth, l.contentWidth);
        } else {
            QCOMPARE(l.stageWidth, l.contentWidth);
        }
    }

    void texts_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("timer");
        QTest::newRow("15 minutes") << 900 << "15:00";
        QTest::newRow("65 s") << 65 << "01:05";
        QTest::newRow("1 s") << 1 << "00:01";
        // Minutes do not roll over into hours: 3725 = 62 * 60 + 5.
        QTest::newRow("an hour and more") << 3725 << "62:05";
    }

    void texts() {
        QFETCH(int, seconds);
        QFETCH(QString, timer);
        QCOMPARE(LoginScreenState::formatTimer(seconds), timer);
        // The hyphen of the code is shown as a long dash in a cell of its own; the other
        // characters pass unchanged.
        QCOMPARE(LoginScreenState::codeCharactersFor(QStringLiteral("KVR-AB12")),
                 (QStringList{"K", "V", "R", "—", "A", "B", "1", "2"}));
    }

    // The two methods differ when "expires_in" is absent, not a number or not positive: a code
    // falls back to 900 seconds, a QR session gets no expiry at all. Usable values are cut to
    // whole seconds and capped at 86400, which also keeps 1e300 from overflowing the integer
    // conversion.
    void lifetimes_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("qr");  // -1: none
        QTest::newRow("given") << QByteArray(R"({"expires_in":300})") << 300 << 300;
        QTest::newRow("fraction dropped") << QByteArray(R"({"expires_in":59.9})") << 59 << 59;
        QTest::newRow("absent") << QByteArray("{}") << 900 << -1;
        QTest::newRow("text") << QByteArray(R"({"expires_in":"300"})") << 900 << -1;
        QTest::newRow("zero: no instant loop") << QByteArray(R"({"expires_in":0})") << 900 << -1;
        QTest::newRow("negative") << QByteArray(R"({"expires_in":-5})") << 900 << -1;
        QTest::newRow("huge: a day") << QByteArray(R"({"expires_in":1e300})") << 86400 << 86400;
    }

    void lifetimes() {
        QFETCH(QByteArray, answer);
        QFETCH(int, code);
        QFETCH(int, qr);
        const boost::json::object o = boost::json::parse(answer.toStdString()).as_object();
        QCOMPARE(int(LoginScreenState::codeLifetime(o).count()), code);
        const auto qrLife = LoginScreenState::qrLifetime(o);
        QCOMPARE(qrLife ? int(qrLife->count()) : -1, qr);
    }

    void guidanceNamesTheSettings() {
        AppSettings s = ApiConstants::settings();
        // Copied before `s` is changed, so the last line can put the settings back for the tests
        // that follow.
        const AppSettings saved = s;
        s.botHandle = QStringLiteral("@KavroPruebaBot");
        s.activationWebAddress = QStringLiteral("kavro.example/activar");
        ApiConstants::setSettings(s);
        QCOMPARE(LoginScreenState::guidanceFor(LoginScreenState::TvCode).at(0),
                 QStringLiteral("En tu teléfono, tablet o PC entra a kavro.example/activar o envía /activar a @KavroPruebaBot."));
        QCOMPARE(LoginScreenState::guidanceFor(LoginScreenState::Token).at(2),
                 QStringLiteral("Pulsa \"Iniciar Sesión\" para autorizar este dispositivo."));
        QCOMPARE(LoginScreenState::guidanceFor(LoginScreenState::Qr).size(), 3);
        ApiConstants::setSettings(saved);
    }

    // Both methods are asked for at opening and polled whatever segment shows.
    void bothMethodsPollWhateverIsShown() {
        LoginFixture t;
        QVERIFY(t.f.ok());
        // Before start() the page already counts as loading and shows placeholders, a full 15:00
        // and a dummy code with the same number of cells as a real one.
        QVERIFY(t.state.isLoadingQr());
        QVERIFY(t.state.isLoadingCode());
        QCOMPARE(t.state.expiryText(), QStringLiteral("15:00"));
        QCOMPARE(t.state.codeCharacters().join(QString()), QStringLiteral("KVR—0000"));
        t.state.start();
        QTRY_VERIFY(!t.state.isLoadingQr() && !t.state.isLoadingCode());
        QCOMPARE(t.state.qrText(), QStringLiteral("https://t.me/KavroPruebaBot?start=login_s1"));
        QCOMPARE(t.state.activationCode(), QStringLiteral("KVR-AB12"));
        // Two checks of each kind are needed to show that the polls repeat; one could come from a
        // single call.
        QTRY_VERIFY(countOf(t.f.server(), kQrCheck) >= 2 && countOf(t.f.server(), kCodeCheck) >= 2);
        QCOMPARE(t.f.server().requests().last().header("X-API-Token").isEmpty(), false);

        t.state.selectMethod(LoginScreenState::Token);
        QCOMPARE(t.state.selectedMethod(), 2);
        const int qr = countOf(t.f.server(), kQrCheck);
        const int code = countOf(t.f.server(), kCodeCheck);
        // Asks for at least two more checks of each kind, because one may already have been on its
        // way when the method was switched.
        QTRY_VERIFY(countOf(t.f.server(), kQrCheck) > qr + 1 && countOf(t.f.server(), kCodeCheck) > code + 1);

        // Confirming the TV code signs in while the token view shows.
        t.f.server().on("GET", kCodeCheck, ScriptedResponse::json(signedIn("tok-tv", "Lucía")));
        QTRY_VERIFY(t.state.isAuthenticated());
        QCOMPARE(t.state.welcomeText(), QStringLiteral("Bienvenido a KAVRO, Lucía."));
        QCOMPARE(t.storedToken(), std::optional<QString>(QStringLiteral("tok-tv")));
        // Signing in through one method has to stop the other one's poll and the countdown too,
        // not just its own.
        QVERIFY(!t.state.qrPoll()->isActive() && !t.state.codePoll()->isActive());
        QVERIFY(!t.state.countdown()->isRunning());
        // The welcome shows for a second, then the page closes.
        QVERIFY(t.state.isShown());
        QTRY_VERIFY(!t.state.isShown());
    }

    // Polls never pile up: while one method's check is out, its ticks are skipped; the other
    // method goes on.
    void overlappingTicksAreSkipped() {
        LoginFixture t;
        // Replaces the fixture's answer for this path, so the first QR check stays open while code
        // checks are still answered at once.
        t.f.server().on("GET", kQrCheck, held(R"({"status":"pending"})"));
        t.state.start();
        QTRY_COMPARE(t.f.server().heldCount(), 1);
        const int codeChecks = countOf(t.f.server(), kCodeCheck);
        // Both polls have the same interval, so five more code checks mean that several QR ticks
        // have passed as well. The code poll serves as the clock here.
        QTRY_VERIFY(countOf(t.f.server(), kCodeCheck) >= codeChecks + 5);  // many periods later
        QCOMPARE(countOf(t.f.server(), kQrCheck), 1);
        QVERIFY(t.f.server().releaseHeld(kQrCheck));
        // The second check is held like the first, since the script has not changed; only its
        // being sent matters.
        QTRY_VERIFY(countOf(t.f.server(), kQrCheck) >= 2);
    }

    // Closing the page stops everything; a check answering afterwards signs nobody in.
    void closeDuringATick() {
        LoginFixture t;
        // Both held answers would sign the user in if they were acted on, so the checks at the end
        // can tell an ignored answer from a harmless one.
        t.f.server().on("GET", kQrCheck, held(signedIn("tok-late", "Tarde")));
        t.f.server().on("GET", kCodeCheck, held(signedIn("tok-late-tv", "Tarde")));
        t.state.start();
        QTRY_COMPARE(t.f.server().heldCount(), 2);
        QSignalSpy closed(&t.state, &ScreenState::closed);
        t.state.goBack();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!t.state.qrPoll()->isActive() && !t.state.codePoll()->isActive());
        QVERIFY(!t.state.countdown()->isRunning());
        // Taken after closing, so any request sent later shows up as a difference.
        const int sent = t.f.server().requestCount();
        QVERIFY(t.f.server().releaseHeld(kQrCheck));
        QVERIFY(t.f.server().releaseHeld(kCodeCheck));
        // Both late answers are read and handled; nothing may start again from them.
        QTRY_COMPARE(t.f.api().requestsInFlight(), 0);
        QVERIFY(!t.state.qrPoll()->isActive() && !t.state.codePoll()->isActive());
        QVERIFY(!t.state.countdown()->isRunning());
        QCOMPARE(t.f.server().requestCount(), sent);
        QVERIFY(!t.state.isAuthenticated());
        QCOMPARE(t.storedToken(), std::nullopt);
    }

    // A short-lived code counts down to 00:01, is replaced, and the countdown restarts.
    void codeExpiresAndIsReplaced() {
        LoginFixture t;
        int generated = 0;
        // Returning nullopt passes the request on to the answers scripted with on(), so only code
        // generation is taken over here.
        t.f.server().setHandler([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
            if (r.path() != kCodeGenerate)
                return std::nullopt;
            ++generated;
            // The first code lives two seconds and the second names no lifetime, which makes the
            // renewal come soon and the countdown then start from the default.
            return generated == 1 ? ScriptedResponse::json(R"({"code":"KVR-AAAA","expires_in":2})")
                                  : ScriptedResponse::json(R"({"code":"KVR-BBBB"})");
        });
        QStringList shown;
        // Records each change of the displayed time once, because the signal may fire while the
        // text stays the same.
        connect(&t.state, &LoginScreenState::expiryChanged, &t.state, [&] {
            if (shown.isEmpty() || shown.last() != t.state.expiryText())
                shown << t.state.expiryText();
        });
        t.state.start();
        QTRY_COMPARE(t.state.activationCode(), QStringLiteral("KVR-AAAA"));
        // The countdown runs in real time, so the limit has to leave room for the two seconds of
        // the first code.
        QTRY_COMPARE_WITH_TIMEOUT(t.state.activationCode(), QStringLiteral("KVR-BBBB"), 6000);
        QCOMPARE(generated, 2);
        QCOMPARE(t.state.expiryText(), QStringLiteral("15:00"));  // no "expires_in": 15 minutes
        // The replacement has to come without 00:00 ever being shown, so the recorded list is
        // checked for what it lacks as well as for 00:02 and 00:01.
        QVERIFY2(!shown.contains(QStringLiteral("00:00")), qPrintable(shown.join(u',')));
        QVERIFY2(shown.contains(QStringLiteral("00:02")) && shown.contains(QStringLiteral("00:01")), qPrintable(shown.join(u',')));
        QTRY_COMPARE_WITH_TIMEOUT(t.state.expiryText(), QStringLiteral("14:59"), 3000);
        // The checks follow the new code.
        QTRY_VERIFY(t.f.server().requests().last().path() != kCodeCheck ||
                    t.f.server().requests().last().query().queryItemValue("code") == u"KVR-BBBB");
    }

    // A QR session with an expiry is renewed when it runs out, and the new one is polled.
    void deadQrIsRenewed() {
        LoginFixture t;
        int generated = 0;
        t.f.server().setHandler([&](const RecordedRequest& r) -> std::optional<ScriptedResponse> {
            if (r.path() != kQrGenerate)
                return std::nullopt;
            ++generated;
            // Sessions s1 and s2 live one second each, so the third request, the renewal of s2, is
            // the one that fails.
            if (generated == 3)
                return ScriptedResponse::json(R"({"error":"mantenimiento"})", 503);
            const QByteArray id = "s" + QByteArray::number(generated);
            return ScriptedResponse::json("{\"session_id\":\"" + id + "\",\"qr_link\":\"https://t.me/b?start=login_" + id +
                                          "\",\"expires_in\":1}");
        });
        t.state.start();
        QTRY_COMPARE(t.state.qrLink(), QStringLiteral("https://t.me/b?start=login_s1"));
        QTRY_COMPARE_WITH_TIMEOUT(t.state.qrLink(), QStringLiteral("https://t.me/b?start=login_s2"), 4000);
        // Only requests from this index on are searched, and the poll repeats often enough that a
        // check for s2 is sure to follow.
        const int before = t.f.server().requestCount();
        QTRY_VERIFY([&] {
            for (int i = before; i < t.f.server().requestCount(); ++i)
                if (t.f.server().requests().at(i).query().queryItemValue("session_id") == u"s2")
                    return true;
            return false;
        }());
        // A renewal that fails shows the bot's link, not the dead session, and polls nothing.
        QTRY_COMPARE_WITH_TIMEOUT(generated, 3, 4000);
        QTRY_COMPARE(t.state.qrText(), QStringLiteral("https://t.me/KavroPruebaBot"));
        QVERIFY(!t.state.qrPoll()->isActive());
    }

    // A failed QR request shows the bot's link and polls nothing; copying does nothing.
    void qrWithoutLinkShowsTheBot() {
        LoginFixture t;
        // A session id without a link counts as a failed request: the page falls back to the bot's
        // address and the id is not polled.
        t.f.server().on("POST", kQrGenerate, ScriptedResponse::json(R"({"session_id":"s1"})"));
        // A known text in the clipboard shows that copyQrLink() left it alone when there is no
        // link.
        Clipboard::setText(QStringLiteral("antes"));
        t.state.start();
        QTRY_VERIFY(!t.state.isLoadingQr());
        QCOMPARE(t.state.qrText(), QStringLiteral("https://t.me/KavroPruebaBot"));
        t.state.copyQrLink();
        QCOMPARE(Clipboard::text(), QStringLiteral("antes"));
        // Three code checks give a QR poll time to show itself; asserting zero straight away would
        // prove little.
        QTRY_VERIFY(countOf(t.f.server(), kCodeCheck) >= 3);
        QCOMPARE(countOf(t.f.server(), kQrCheck), 0);
        QVERIFY(!t.state.qrPoll()->isActive());
        t.state.copyActivationCode();
        // The copied code keeps its plain hyphen, unlike the dash shown in the cells.
        QCOMPARE(Clipboard::text(), QStringLiteral("KVR-AB12"));
    }

    // Empty and blank input is refused before any request, so the status in those rows plays no
    // part. For the refused token the page shows its own wording, not the error text from the
    // server.
    void tokenMessages_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("requests");
        QTest::newRow("empty") << "" << 200 << "Ingresa un token de acceso válido" << 0;
        QTest::newRow("blank") << " \n\t " << 200 << "Ingresa un token de acceso válido" << 0;
        QTest::newRow("refused") << "kvr_malo" << 401
                                 << "Token inválido o inactivo. Verifica el token en @KavroPruebaBot" << 1;
    }

    void tokenMessages() {
        QFETCH(QString, typed);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, requests);
        LoginFixture t(1h);
        t.f.server().on("POST", kToken, ScriptedResponse::json(R"({"error":"Token inválido o revocado"})", status));
        t.state.setTokenText(typed);
        // Runs the returned operation to its end, so the message, the busy flag and the store are
        // read in their final state. start() is not called, so no QR or code request is involved.
        QVERIFY(ScreenFixture::finish(t.state._loginWithDirectToken()));
        QCOMPARE(t.state.tokenError(), message);
        QCOMPARE(countOf(t.f.server(), kToken), requests);
        QVERIFY(!t.state.isValidatingToken());
        QCOMPARE(t.storedToken(), std::nullopt);
        // Switching method clears the message.
        t.state.selectMethod(LoginScreenState::Qr);
        QCOMPARE(t.state.tokenError(), QString());
    }

    // Enter again while a check runs starts no second check; a success signs in once.
    void oneTokenCheckAtATime() {
        LoginFixture t(1h);
        // The answer carries no token, so the one saved has to be the typed one, trimmed: "
        // kvr_bueno \n" is sent and stored as "kvr_bueno".
        t.f.server().on("POST", kToken, held(R"({"authenticated":true,"user":{"first_name":"Mateo"}})"));
        t.state.setTokenText(QStringLiteral("  kvr_bueno \n"));
        t.state.loginWithDirectToken();
        // The first check must have reached the server before the repeated calls, or they would
        // not overlap with it.
        QTRY_COMPARE(t.f.server().heldCount(), 1);
        QVERIFY(t.state.isValidatingToken());
        t.state.loginWithDirectToken();
        t.state.loginWithDirectToken();
        QVERIFY(t.f.server().releaseHeld(kToken));
        QTRY_VERIFY(t.state.isAuthenticated());
        QCOMPARE(countOf(t.f.server(), kToken), 1);
        QCOMPARE(t.f.server().requests().last().body, QByteArray(R"({"token":"kvr_bueno"})"));
        QCOMPARE(t.storedToken(), std::optional<QString>(QStringLiteral("kvr_bueno")));
        QCOMPARE(t.state.welcomeText(), QStringLiteral("Bienvenido a KAVRO, Mateo."));
    }

    // After one method signed in, another method's later success does not replace the token.
    void oneSignIn() {
        LoginFixture t;
        // The code check has to be out before the QR method succeeds, because signing in stops
        // both polls and no late answer would exist otherwise.
        t.f.server().on("GET", kCodeCheck, held(signedIn("tok-tv", "Otro")));
        t.state.start();
        QTRY_COMPARE(t.f.server().heldCount(), 1);
        t.f.server().on("GET", kQrCheck, ScriptedResponse::json(signedIn("tok-qr", "Lucía")));
        QTRY_VERIFY(t.state.isAuthenticated());
        QCOMPARE(t.storedToken(), std::optional<QString>(QStringLiteral("tok-qr")));
        QVERIFY(t.f.server().releaseHeld(kCodeCheck));
        // Waiting for the page to close gives the released answer time to arrive before the token
        // and user are compared again.
        QTRY_VERIFY(!t.state.isShown());  // closed after the welcome
        QCOMPARE(t.storedToken(), std::optional<QString>(QStringLiteral("tok-qr")));
        QCOMPARE(t.state.authenticatedUser()->firstName, QStringLiteral("Lucía"));
    }

    // The QR is drawn in whole device pixels per module at any ratio: every pixel is pure ink or
    // paper and each module reads back as encoded.
    void qrDrawnCrisp_data() {
        // The sizes are 192 logical pixels times the ratio, such as 192 * 1.25 = 240; 193 adds a
        // size that leaves an uneven margin.
        QTest::addColumn<int>("pixels");
        QTest::newRow("ratio 1") << 192;
        QTest::newRow("ratio 1.25") << 240;
        QTest::newRow("ratio 1.5") << 288;
        QTest::newRow("ratio 2") << 384;
        QTest::newRow("odd size") << 193;
    }

    void qrDrawnCrisp() {
        QFETCH(int, pixels);
        const QrMatrix matrix = QrCodeItem::encode(QStringLiteral("https://t.me/KavroBot?start=login_3f9c2a7e"));
        QVERIFY(!matrix.isEmpty());
        const QImage image = QrCodeItem::render(matrix, QSize(pixels, pixels));
        QCOMPARE(image.size(), QSize(pixels, pixels));
        // Mirrors the expected geometry: the largest whole cell that fits, with the rest split as
        // margin. With 29 modules, 193 pixels would give a cell of 6, 174 pixels of code and an
        // offset of 9, leaving 10 on the far side.
        const int cell = pixels / matrix.size;
        const int offset = (pixels - cell * matrix.size) / 2;
        for (int y = 0; y < pixels; ++y)
            for (int x = 0; x < pixels; ++x) {
                // Drops the alpha byte, so only the colour is compared.
                const QRgb p = image.pixel(x, y) & 0xFFFFFF;
                QVERIFY2(p == 0 || p == 0xFFFFFF, qPrintable(QStringLiteral("grey at %1,%2").arg(x).arg(y)));
                const int mx = (x - offset) / cell, my = (y - offset) / cell;
                // The comparison with `offset` cannot be left to `mx` and `my`: integer division
                // rounds toward zero, so a margin pixel just before the offset would land on
                // module 0.
                const bool inside = x >= offset && y >= offset && mx < matrix.size && my < matrix.size;
                // Margin pixels must be paper. isDark() is asked only when `inside` holds, so it
                // gets no index outside the matrix.
                QCOMPARE(p == 0, inside && matrix.isDark(mx, my));
            }
        // Empty text gives an empty matrix rather than a code that holds nothing.
        QVERIFY(QrCodeItem::encode(QString()).isEmpty());
    }

    // Pasted text is trimmed and replaces the field, but a clipboard that is blank after trimming
    // leaves what was typed.
    void paste_data() {
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("field");
        QTest::newRow("token with spaces and a line break") << "  kvr_abc123 \n" << "kvr_abc123";
        QTest::newRow("empty clipboard") << "" << "escrito";
        QTest::newRow("only white space") << " \n " << "escrito";
    }

    void paste() {
        QFETCH(QString, clipboard);
        QFETCH(QString, field);
        LoginFixture t(1h);
        // Differs from each clipboard row, so the result shows whether the field was replaced or
        // kept.
        t.state.setTokenText(QStringLiteral("escrito"));
        Clipboard::setText(clipboard);
        t.state.pasteFromClipboard();
        QCOMPARE(t.state.tokenText(), field);
    }
};

KAVRO_TEST_MAIN(LoginScreenTest)
#include "tst_login_screen.moc"
