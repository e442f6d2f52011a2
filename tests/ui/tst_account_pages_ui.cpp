/*
 * Checks signing in and choosing a profile by clicking through the pages and comparing what they
 * show with their screen state objects. initTestCase() starts one demo server and points the
 * global settings at it; the tests share that server, while each makes its own ScreenFixture and
 * window. Tests that need the value a page closes with open it through pushOver(), the others load
 * the page alone. Pages load and animate on their own time, so most steps wait for a condition
 * before the next click.
 */
#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/Navigator.h"
#include "data/models/AccountProfile.h"
#include "data/models/UserProfile.h"
#include "platform/Clipboard.h"
#include "presentation/screens/login/LoginScreenState.h"
#include "presentation/screens/profiles/ProfilePickerScreenState.h"

#include <QProcess>
#include <QStandardPaths>

using namespace kavro;

// The login page and the profile picker in a real window against the demo service.
class AccountPagesUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;

    // `kind` is "qr" with a QR session id, or "code" with the activation code.
    bool approve(const QString& kind, const QString& id) { return DemoUiTest::approveSignIn(m_server, kind, id); }

    // Null while no login page is visible, which ready() accepts, so the two can be polled
    // together.
    static LoginScreenState* loginState(UiHarness& h) {
        QQuickItem* page = h.findVisible(QStringLiteral("loginScreen"));
        return page ? page->property("screenState").value<LoginScreenState*>() : nullptr;
    }
    static ProfilePickerScreenState* pickerState(UiHarness& h) {
        QQuickItem* page = h.findVisible(QStringLiteral("profilePickerScreen"));
        return page ? page->property("screenState").value<ProfilePickerScreenState*>() : nullptr;
    }
    // The QR and the code load separately, and both must be there before a test reads the session
    // id or the activation code.
    static bool ready(LoginScreenState* s) { return s && !s->isLoadingQr() && !s->isLoadingCode(); }

    // The app with a page pushed on it; the result arrives in `result` when the page closes.
    void pushOver(UiHarness& h, ScreenFixture& f, Navigator::Page page, std::optional<QVariant>& result) {
        QVERIFY(h.loadApp());
        // The lambda takes parameters instead of captures: parameters are copied into the
        // coroutine's frame, while captures would die with the temporary lambda at the first
        // suspension. `result` travels as a pointer, so it has to live until the page closes.
        auto task = [](Navigator::Page p, QVariantMap props, std::optional<QVariant>* out) -> QCoro::Task<void> {
            const QVariant closedWith = co_await Navigator::instance()->push(p, props);
            // Even an empty QVariant fills the optional, so has_value() means the page closed,
            // whatever it closed with.
            out->emplace(closedWith);
        }(page, QVariantMap{{QStringLiteral("services"), QVariant::fromValue(f.services())}}, &result);
        // A QCoro task starts running when called and carries on after its handle is dropped, so
        // nothing needs to hold it.
        Q_UNUSED(task);
        // Clicks sent during the push transition could miss their items, so the stack has to be
        // still first.
        QTRY_VERIFY(!h.find(QStringLiteral("pageStack"))->property("busy").toBool());
    }

private Q_SLOTS:
    void initTestCase() {
        qputenv("KAVRO_TEST_RUN", "1");
        // A failure here keeps Qt Test from running any of the test functions.
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        // Starts from the current settings so that the fields not set below keep their values.
        AppSettings s = ApiConstants::settings();
        s.baseUrl = m_server.baseUrlString();
        s.botHandle = QStringLiteral("@KavroBot");
        s.activationWebAddress = m_server.baseUrlString() + QStringLiteral("/activar");
        ApiConstants::setSettings(s);
    }

    void segmentsAtTwoSizes_data() {
        QTest::addColumn<QSize>("size");
        // Whether the wide layout is expected; the test requires exactly one of loginSplit and
        // loginSingle to be visible.
        QTest::addColumn<bool>("split");
        QTest::newRow("1280x720") << QSize(1280, 720) << true;
        QTest::newRow("800x600") << QSize(800, 600) << false;
    }

    void segmentsAtTwoSizes() {
        QFETCH(QSize, size);
        QFETCH(bool, split);
        ScreenFixture f;
        f.pointAt(m_server.baseUrlString());
        UiHarness h(size);
        QVERIFY(h.loadPage(Navigator::pageUrl(Navigator::Page::Login), {{"services", QVariant::fromValue(f.services())}}));
        LoginScreenState* state = loginState(h);
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(ready(state), 10000);
        QCOMPARE(h.findVisible("loginSplit") != nullptr, split);
        QCOMPARE(h.findVisible("loginSingle") != nullptr, !split);
        const QStringList names{"qr", "code", "token"};
        for (int i = 0; i < 3; ++i) {
            h.click(h.findVisible(QStringLiteral("loginSegment%1").arg(i)));
            QTRY_COMPARE(state->selectedMethod(), i);
            const QString hero = QStringList{"qr_hero", "code_hero", "token_hero"}.at(i);
            // Full opacity marks the end of the fade, so the screenshot below does not catch two
            // heroes half blended.
            QTRY_COMPARE(h.find(hero)->opacity(), 1.0);
            for (const char* other : {"qr_hero", "code_hero", "token_hero"})
                if (other != hero)
                    QTRY_VERIFY(!h.find(other)->isVisible());
            // The track has 4 px of padding at each end and three equal segments between. In a
            // track 308 wide each segment takes 100, so the pill rests at 4, 104 and 204. The pill
            // may still be sliding, hence the retry.
            QTRY_COMPARE(h.findVisible("loginSegmentPill")->x(), 4 + i * (h.findVisible("loginSegments")->width() - 8) / 3);
            if (i == 2)
                QVERIFY(h.findVisible("loginTokenField"));
            h.screenshot(QStringLiteral("login-%1-%2x%3").arg(names[i]).arg(size.width()).arg(size.height()));
        }
        // The code boxes hold the service's code.
        QCOMPARE(state->codeCharacters().size(), state->activationCode().size());
    }

    // The QR is drawn here: it reads back as the session's link, and no request carried it.
    void qrIsDrawnLocallyAndReadsBack() {
        const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
        // A missing decoder fails the test instead of skipping it.
        QVERIFY2(!zbarimg.isEmpty(), "zbarimg (zbar-tools) is installed by scripts/bootstrap");
        ScreenFixture f;
        f.pointAt(m_server.baseUrlString());
        UiHarness h({1280, 720});
        QVERIFY(h.loadPage(Navigator::pageUrl(Navigator::Page::Login), {{"services", QVariant::fromValue(f.services())}}));
        LoginScreenState* state = loginState(h);
        QTRY_VERIFY_WITH_TIMEOUT(ready(state), 10000);
        QVERIFY(state->qrLink().contains(QStringLiteral("start=login_")));
        QTRY_VERIFY(h.findVisible("loginQrCode"));
        // Decoding the screenshot checks the code as it appears on screen, with its real size,
        // colours and margins.
        const QString shot = h.screenshot(QStringLiteral("login-qr-decode"));
        QProcess zbar;
        // With --raw the output is the payload alone, without the symbol type in front; trimming
        // below removes the line break after it.
        zbar.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), shot});
        QVERIFY(zbar.waitForFinished(30000));
        QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), state->qrLink());
        // The server's log would name the request if the page had asked it for a QR picture.
        QVERIFY2(!m_server.logText().contains(QStringLiteral("create-qr-code")), qPrintable(m_server.logText()));
    }

    // Each way in signs in and closes the page with the user: an approval on /dev while another
    // segment shows, or a demo token pasted with spaces and a line break around it.
    void signInClosesWithTheUser_data() {
        QTest::addColumn<QString>("way");
        // The segment on screen when the approval arrives: 0 is QR, 1 the code, 2 the token. In
        // the first row the QR session is approved while the token segment shows, so waiting for
        // approval must not depend on the visible segment.
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("name");
        QTest::newRow("QR approved, token shown") << "qr" << 2 << "Lucía";
        QTest::newRow("TV code approved, QR shown") << "code" << 0 << "Lucía";
        QTest::newRow("token pasted") << "token" << 2 << "Valentina";
    }

    void signInClosesWithTheUser() {
        QFETCH(QString, way);
        QFETCH(int, shown);
        QFETCH(QString, name);
        ScreenFixture f;
        f.pointAt(m_server.baseUrlString());
        UiHarness h({1280, 720});
        std::optional<QVariant> result;
        pushOver(h, f, Navigator::Page::Login, result);
        LoginScreenState* state = loginState(h);
        QTRY_VERIFY_WITH_TIMEOUT(ready(state), 10000);
        h.click(h.findVisible(QStringLiteral("loginSegment%1").arg(shown)));
        QTRY_COMPARE(state->selectedMethod(), shown);
        QString token;
        if (way == u"token") {
            token = m_server.demoToken(DevServerProcess::DemoUser::Vip);
            QTRY_VERIFY(h.findVisible("loginPasteButton"));
            // The padding stands for a sloppy copy; the field has to hold the bare token before
            // the button is pressed.
            Clipboard::setText(QStringLiteral("  ") + token + QStringLiteral(" \n"));
            h.click(h.findVisible("loginPasteButton"));
            QTRY_COMPARE(h.findVisible("loginTokenField")->property("text").toString(), token);
            h.click(h.findVisible("loginTokenButton"));
        } else {
            // Dereferencing the session id relies on the wait for ready() above.
            QVERIFY(approve(way, way == u"qr" ? *state->qrSessionId() : state->activationCode()));
        }
        // The success view shows before the page closes, so it has to be checked before waiting
        // for the result.
        QTRY_VERIFY_WITH_TIMEOUT(h.findVisible("loginSuccess"), 10000);
        QCOMPARE(h.findVisible("loginSuccessText")->property("text").toString(),
                 QStringLiteral("Bienvenido a KAVRO, ") + name + u'.');
        if (way == u"qr")
            h.screenshot(QStringLiteral("login-success"));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(result->value<UserProfile>().firstName, name);
        // await() wraps the answer in an optional of its own; value_or() folds a call without a
        // result into "no token stored".
        const std::optional<QString> stored = ScreenFixture::await(f.api().getSavedToken()).value_or(std::nullopt);
        QVERIFY(stored.has_value());
        // Only the pasted token is known in advance. For an approval it is enough that some token
        // was saved.
        if (!token.isEmpty())
            QCOMPARE(*stored, token);
    }

    void emptyTokenShowsTheMessage() {
        ScreenFixture f;
        f.pointAt(m_server.baseUrlString());
        UiHarness h({800, 600});
        QVERIFY(h.loadPage(Navigator::pageUrl(Navigator::Page::Login), {{"services", QVariant::fromValue(f.services())}}));
        h.click(h.findVisible("loginSegment2"));
        QTRY_VERIFY(h.findVisible("loginTokenField"));
        // The click gives the field the focus, so Return submits it empty from the keyboard,
        // without the button.
        h.click(h.findVisible("loginTokenField"));
        h.key(Qt::Key_Return);
        QTRY_VERIFY(h.findVisible("loginTokenError"));
        QCOMPARE(h.findVisible("loginTokenError")->property("text").toString(), QStringLiteral("Ingresa un token de acceso válido"));
        h.screenshot(QStringLiteral("login-token-error-800x600"));
    }

    // The picker against the regular demo account (two profiles, one of them for kids).
    void pickerAgainstTheDemoAccount() {
        ScreenFixture f;
        f.pointAt(m_server.baseUrlString());
        // The token is saved before the page opens because the picker loads the profiles of the
        // signed-in account.
        QVERIFY(ScreenFixture::await(f.api().saveToken(m_server.demoToken(DevServerProcess::DemoUser::Regular))).value_or(false));
        UiHarness h({1280, 720});
        std::optional<QVariant> result;
        pushOver(h, f, Navigator::Page::ProfilePicker, result);
        ProfilePickerScreenState* state = pickerState(h);
        QVERIFY(state);
        QTRY_VERIFY_WITH_TIMEOUT(!state->isLoading() && h.findVisible("profileTile0"), 10000);
        const int start = state->profiles()->count();
        // The steps below need two profiles: the second tile is chosen at the end, and three names
        // are enough to get from two to the limit of five.
        QVERIFY(start >= 2);
        h.screenshot(QStringLiteral("picker-1280x720"));

        h.click(h.findVisible("pickerManageButton"));
        QTRY_VERIFY(h.findVisible("profileEditDisc"));
        h.screenshot(QStringLiteral("picker-manage-1280x720"));

        // Up to five; the kids switch stays off (the account has its kids profile already).
        const QStringList names{"Abuela", "Invitado", "Sala"};
        for (int added = 0; start + added < ProfilePickerScreenState::kMaxProfiles; ++added) {
            QTRY_VERIFY(h.findVisible("addProfileTile"));
            // The sheet is looked up as a QObject because a popup is not an Item, which find()
            // requires. It has to be gone completely, or it could take the click meant for the
            // tile.
            QTRY_VERIFY(!h.view().findChild<QObject*>("profileSheet")->property("visible").toBool());
            h.click(h.findVisible("addProfileTile"));
            QTRY_VERIFY(h.view().findChild<QObject*>("profileSheet")->property("opened").toBool());
            // typeText() sends keys to whatever has the focus, so the name field must have it
            // first.
            QTRY_VERIFY(h.findVisible("profileNameField") && h.findVisible("profileNameField")->hasActiveFocus());
            QVERIFY(!h.findVisible("profileKidsSwitch")->isEnabled());
            // Clicking the disabled switch shows that the state, too, stays unchanged.
            h.click(h.findVisible("profileKidsSwitch"));
            QVERIFY(!state->sheetKids());
            if (added == 0)
                h.screenshot(QStringLiteral("picker-create-sheet"));
            h.typeText(names.at(added));
            h.click(h.findVisible("profileSheetSave"));
            // Waits for the new count and for loading to end, so the next round does not start on
            // a list still being refreshed.
            QTRY_VERIFY_WITH_TIMEOUT(state->profiles()->count() == start + added + 1 && !state->isLoading(), 10000);
        }
        // At the limit the tile for adding a profile disappears.
        QTRY_VERIFY(!h.findVisible("addProfileTile"));
        h.screenshot(QStringLiteral("picker-five-profiles"));

        // Edit the last one, then delete it from its sheet.
        const int last = state->profiles()->count() - 1;
        QTRY_VERIFY(!h.view().findChild<QObject*>("profileSheet")->property("visible").toBool());
        // In manage mode a tile opens its edit sheet; outside it, the same click chooses the
        // profile.
        h.click(h.findVisible(QStringLiteral("profileTile%1").arg(last)));
        QTRY_VERIFY(h.findVisible("profileSheetDelete"));
        // Focus is checked only once the sheet is fully open, since a check during the opening
        // could pass too early.
        QTRY_COMPARE(h.view().findChild<QObject*>("profileSheet")->property("opened").toBool(), true);
        QVERIFY(!h.findVisible("profileNameField")->hasActiveFocus());  // editing: no automatic focus
        h.screenshot(QStringLiteral("picker-edit-sheet"));
        h.click(h.findVisible("profileSheetDelete"));
        QTRY_VERIFY(h.findVisible("deleteProfileConfirm"));
        QTRY_COMPARE(h.view().findChild<QObject*>("deleteProfileDialog")->property("opened").toBool(), true);
        h.screenshot(QStringLiteral("picker-delete-dialog"));
        h.click(h.findVisible("deleteProfileConfirm"));
        // One below the limit again, so the tile for adding has to come back.
        QTRY_VERIFY_WITH_TIMEOUT(state->profiles()->count() == ProfilePickerScreenState::kMaxProfiles - 1 && !state->isLoading(), 10000);
        QTRY_VERIFY(h.findVisible("addProfileTile"));

        // Leave manage mode and choose the second profile: the page closes with it.
        QTRY_VERIFY(!h.view().findChild<QObject*>("profileSheet")->property("visible").toBool());
        QTRY_VERIFY(!h.view().findChild<QObject*>("deleteProfileDialog")->property("visible").toBool());
        h.click(h.findVisible("pickerManageButton"));
        QTRY_VERIFY(!h.findVisible("profileEditDisc"));
        // Copied before the click, because the page and its list may be gone once the result
        // arrives.
        const AccountProfile chosen = state->profileList().at(1);
        h.click(h.findVisible("profileTile1"));
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), 10000);
        QCOMPARE(result->value<AccountProfile>().id, chosen.id);
        // The choice has to reach the profile service as well as the caller that pushed the page.
        QCOMPARE(f.profiles().activeProfileId(), std::optional<QString>(chosen.id));
    }
};

KAVRO_TEST_MAIN(AccountPagesUiTest)
#include "tst_account_pages_ui.moc"
