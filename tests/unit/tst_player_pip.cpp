// The player page's picture-in-picture against a host on the channel: entering and leaving,
// the host's own mode changes, the overlay's timer, and the page never stranding the window.
#include "TestMain.h"
#include "FakePipHost.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "core/constants/ApiConstants.h"
#include "platform/pip/PipWindowHost.h"
#include "presentation/screens/player/PlayerScreenState.h"
#include "presentation/views/WindowFrameController.h"

using namespace kavro;

namespace {

WindowFrameController* frame() { return WindowFrameController::instance(); }

bool press(PlayerScreenState& s, Qt::Key key) { return s.keyActions()->handleKey(key, Qt::NoModifier, false); }

}  // namespace

class PlayerPipTest : public QObject {
    Q_OBJECT

    // A started page without a token: it stays on its sign-in card and asks the service nothing.
    std::unique_ptr<PlayerScreenState> page(ScreenFixture& f) {
        auto state = std::make_unique<PlayerScreenState>();
        state->setServices(f.services());
        state->setProperty("title", QStringLiteral("La Ciudad"));
        state->setProperty("streamUrl", QStringLiteral("https://cdn.kavro.invalid/mov/parte-1"));
        state->start();
        return state;
    }

    // P, then the page in picture-in-picture.
    bool enterPip(PlayerScreenState& s) {
        return press(s, Qt::Key_P) && UiHarness::waitFor([&] { return s.isPip(); });
    }

private Q_SLOTS:
    void initTestCase() { PlayerScreenState::setPlayerOptions({QStringLiteral("null"), false}); }

    void cleanup() { frame()->setFullScreen(false); }

    void enterAsksForTheVideoSize_data() {
        QTest::addColumn<QSize>("reported");
        QTest::addColumn<QSize>("asked");
        QTest::newRow("none reported yet") << QSize() << QSize(16, 9);
        QTest::newRow("1920x800 stream") << QSize(1920, 800) << QSize(1920, 800);
    }
    void enterAsksForTheVideoSize() {
        QFETCH(QSize, reported);
        QFETCH(QSize, asked);
        ScreenFixture f;
        FakePipHost host;
        auto s = page(f);
        if (reported.isValid()) {
            Q_EMIT s->player()->widthChanged(reported.width());
            Q_EMIT s->player()->heightChanged(reported.height());
        }
        QVERIFY(enterPip(*s));
        const QVariantMap size = host.calls.value(0).second.toMap();
        QCOMPARE(QSize(size.value(QStringLiteral("width")).toInt(), size.value(QStringLiteral("height")).toInt()), asked);
        QVERIFY(!s->controlsVisible());
        QVERIFY(!s->showsControls());
        QVERIFY(frame()->isFullScreen());  // the title bar goes
        QCOMPARE(s->feedbackText(), QStringLiteral("Picture-in-Picture"));
    }

    void hostWithoutPip_data() {
        QTest::addColumn<bool>("hasHost");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QVariant>("answer");
        QTest::newRow("no host (offscreen)") << false << false << QVariant();
        QTest::newRow("false") << true << false << QVariant(false);
        QTest::newRow("null answer") << true << false << QVariant();
        QTest::newRow("error") << true << true << QVariant(true);
    }
    void hostWithoutPip() {
        QFETCH(bool, hasHost);
        QFETCH(bool, fails);
        QFETCH(QVariant, answer);
        ScreenFixture f;
        std::optional<FakePipHost> host;
        // Tests run offscreen, where the window host does not install itself.
        QWindow window;
        QVERIFY(!PipWindowHost::install(&window, ApiConstants::pipChannelName(), &window));
        if (hasHost) {
            host.emplace();
            host->enterAnswer = answer;
            host->enterFails = fails;
        }
        auto s = page(f);
        QVERIFY(press(*s, Qt::Key_P));
        QTRY_COMPARE(s->feedbackText(), QStringLiteral("PiP no disponible"));
        QVERIFY(!s->isPip());
        QVERIFY(s->controlsVisible());
        QVERIFY(!frame()->isFullScreen());
    }

    // P and Escape both leave picture-in-picture and keep the page; the controls come back.
    void leavingKeepsThePage_data() {
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("P") << Qt::Key_P;
        QTest::newRow("Escape") << Qt::Key_Escape;
    }
    void leavingKeepsThePage() {
        QFETCH(Qt::Key, key);
        ScreenFixture f;
        FakePipHost host;
        auto s = page(f);
        QVERIFY(enterPip(*s));
        QVERIFY(press(*s, key));
        QTRY_VERIFY(!s->isPip());
        QVERIFY(s->isShown());
        QVERIFY(s->controlsVisible());
        QVERIFY(!frame()->isFullScreen());
        QCOMPARE(s->feedbackText(), QStringLiteral("Ventana normal"));
        QCOMPARE(host.methods(), (QStringList{QStringLiteral("enterPip"), QStringLiteral("exitPip")}));
    }

    // The host ends PiP on its own (the window manager maximised the window): normal layout,
    // title bar back, the controls as they were (hidden until a tap or key).
    void hostEndsPip() {
        ScreenFixture f;
        FakePipHost host;
        auto s = page(f);
        QVERIFY(enterPip(*s));
        s->pipPointerEntered();
        QVERIFY(host.tellApp(QStringLiteral("onPipModeChanged"), false).ok());
        QVERIFY(!s->isPip());
        QVERIFY(!frame()->isFullScreen());
        QVERIFY(!s->controlsVisible());
        QVERIFY(!s->pipControlsVisible());
        QVERIFY(!s->isPipControlsTimerActive());
        // And the other way: the host reporting PiP hides the controls.
        s->_toggleControls();
        QVERIFY(host.tellApp(QStringLiteral("onPipModeChanged"), true).ok());
        QVERIFY(s->isPip());
        QVERIFY(!s->controlsVisible());
    }

    void overlayShowsAndHides() {
        ScreenFixture f;
        FakePipHost host;
        auto s = page(f);
        QVERIFY(enterPip(*s));
        QVERIFY(!s->pipControlsVisible());
        s->pipPointerMoved({10, 10});
        QVERIFY(s->pipControlsVisible());
        QVERIFY(s->isPipControlsTimerActive());
        QTRY_VERIFY_WITH_TIMEOUT(!s->pipControlsVisible(), 10000);
        // The scene repeating the hover of a pointer that stands still is no movement.
        s->pipPointerMoved({10, 10});
        QVERIFY(!s->pipControlsVisible());
        s->pipPointerMoved({11, 10});
        QVERIFY(s->pipControlsVisible());
        s->pipTapped();
        QVERIFY(!s->pipControlsVisible());
        s->pipTapped();
        QVERIFY(s->pipControlsVisible());
        QVERIFY(s->isPipControlsTimerActive());
        s->pipTapped();
        QVERIFY(!s->pipControlsVisible());
    }

    void closeButtonLeavesPipThenClosesThePage() {
        ScreenFixture f;
        FakePipHost host;
        auto s = page(f);
        QVERIFY(enterPip(*s));
        s->closeFromPip();
        QTRY_VERIFY(!s->isShown());
        QCOMPARE(host.methods().value(1), QStringLiteral("exitPip"));
        QVERIFY(!frame()->isFullScreen());
    }

    // Closing the page while the host is still entering: when the answer comes, the window is
    // put back, once.
    void closedWhileEnteringLeavesPip() {
        ScreenFixture f;
        FakePipHost host;
        host.holdEnter = true;
        auto s = page(f);
        QVERIFY(press(*s, Qt::Key_P));
        QTRY_COMPARE(host.heldCount(), 1);
        QVERIFY(press(*s, Qt::Key_Escape));  // not yet in PiP: Escape closes the page
        QVERIFY(!s->isShown());
        QCOMPARE(host.methods(), QStringList{QStringLiteral("enterPip")});
        host.release();
        QTRY_COMPARE(host.methods(), (QStringList{QStringLiteral("enterPip"), QStringLiteral("exitPip")}));
        QVERIFY(!s->isPip());
        QVERIFY(!frame()->isFullScreen());
    }

    // Closing in PiP: the title bar comes back and the host leaves PiP; afterwards no call of
    // the host reaches the page, and a newer page keeps its own listener.
    void tearDownLeavesPipAndStopsListening() {
        ScreenFixture f;
        FakePipHost host;
        auto s = page(f);
        QVERIFY(enterPip(*s));
        auto newer = page(f);
        QVERIFY(newer->isShown());
        host.calls.clear();
        QVERIFY(s->close());
        QTRY_COMPARE(host.methods(), QStringList{QStringLiteral("exitPip")});
        QVERIFY(!frame()->isFullScreen());
        QVERIFY(host.tellApp(QStringLiteral("onPipModeChanged"), true).ok());
        QVERIFY(newer->isPip());
        QVERIFY(s->isPip());  // the closed page stays as it was
        QVERIFY(newer->close());
        QVERIFY(!host.tellApp(QStringLiteral("onPipModeChanged"), false).ok());
        QVERIFY(s->isPip());
    }
};

KAVRO_TEST_MAIN(PlayerPipTest)
#include "tst_player_pip.moc"
