// Picture-in-picture in a real window under a real window manager (openbox on the test's own
// Xvfb display): the one window shrinks in place while the video goes on, stays above the
// others, shows its small overlay, and comes back exactly as it was.
#include "TestMain.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"
#include "WindowManagerProcess.h"

#include "app/Navigator.h"
#include "app/Startup.h"
#include "core/constants/ApiConstants.h"
#include "platform/WindowManager.h"
#include "platform/pip/PipWindowHost.h"
#include "platform/player/VideoSurface.h"
#include "presentation/screens/player/PlayerScreenState.h"
#include "presentation/views/WindowFrameController.h"

#include <QProcess>
#include <QRegularExpression>
#include <QScreen>

using namespace kavro;

namespace {

const QString kMoviePart = QStringLiteral("https://cdn.kavro.invalid/mov-001/parte-1");
const QSize kClip{1920, 800};

bool near(const QRect& a, const QRect& b, int slack = 2) {
    return std::abs(a.x() - b.x()) <= slack && std::abs(a.y() - b.y()) <= slack &&
           std::abs(a.width() - b.width()) <= slack && std::abs(a.height() - b.height()) <= slack;
}

}  // namespace

class PlayerPipUiTest : public QObject {
    Q_OBJECT

    DevServerProcess m_server;
    WindowManagerProcess m_openbox;
    std::unique_ptr<ScreenFixture> m_f;
    std::unique_ptr<UiHarness> m_h;
    PipWindowHost* m_host = nullptr;

    QString netWmState() {
        return WindowManagerProcess::run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(m_h->view().winId()),
                                             QStringLiteral("_NET_WM_STATE")});
    }

    // The app's window as start-up makes it (frameless, 1280x720, centred, at least 850x500),
    // with its PiP host, on the player page of the 1920x800 film, playing.
    PlayerScreenState* play() {
        m_f = std::make_unique<ScreenFixture>();
        m_f->pointAt(m_server.baseUrlString());
        if (!DemoUiTest::signIn(*m_f, m_server, DevServerProcess::DemoUser::Vip))
            return nullptr;
        m_h = std::make_unique<UiHarness>();
        WindowManager& manager = *WindowManager::instance();
        manager.attach(&m_h->view());
        applyWindowOptions(manager);
        m_host = PipWindowHost::install(&m_h->view(), ApiConstants::pipChannelName(), &m_h->view());
        if (!m_host || !m_h->loadApp())
            return nullptr;
        PlayerScreenState* s = DemoUiTest::pushPlayer(*m_h,
                                        {{QStringLiteral("services"), QVariant::fromValue(m_f->services())},
                                         {QStringLiteral("title"), QStringLiteral("El Último Faro")},
                                         {QStringLiteral("detailLine"), QStringLiteral("PELÍCULA • 2021")},
                                         {QStringLiteral("streamUrl"), kMoviePart},
                                         {QStringLiteral("mediaId"), QStringLiteral("mov-001")},
                                         {QStringLiteral("mediaType"), QStringLiteral("movie")}});
        if (!s || !m_h->stackSettled() || !DemoUiTest::framesRise(*m_h, m_server).isEmpty() ||
            !UiHarness::waitFor([&] { return s->videoWidth() == kClip.width() && s->videoHeight() == kClip.height(); }))
            return nullptr;
        return s;
    }

    // Where the window is on the screen, as the X server has it. Qt's own geometry can keep the
    // frame-relative (0,0) of the window manager's reparenting for a while after the window is
    // mapped, so it is no measure of where the window was.
    QRect placed() {
        const QString info = WindowManagerProcess::run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(m_h->view().winId())});
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("-geometry (\\d+)x(\\d+)([+-]\\d+)([+-]\\d+)")).match(info);
        if (!m.hasMatch())
            return {};
        return {m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt()};
    }

    // P, then the page in PiP and the window at its small place.
    bool pressP(PlayerScreenState* s) {
        m_h->key(Qt::Key_P);
        QWindow& w = m_h->view();
        return UiHarness::waitFor([&] { return s->isPip() && near(w.geometry(), expectedPip()); }, 10000);
    }

    QRect expectedPip() const {
        QWindow& w = m_h->view();
        return PipWindowHost::pipGeometry(w.screen()->availableGeometry(), kClip, w.frameMargins());
    }

private Q_SLOTS:
    void initTestCase() {
        PlayerScreenState::setPlayerOptions({QStringLiteral("null"), true});
        QVERIFY2(m_server.start(), qPrintable(m_server.errorString()));
        AppSettings s = ApiConstants::settings();
        s.baseUrl = m_server.baseUrlString();
        ApiConstants::setSettings(s);

        // A window manager on this test's display; a key of its own maximises the active window,
        // as a user would.
        const QString wm =
            m_openbox.start(R"(<keybind key="W-Up"><action name="Maximize"/></keybind>)");
        QVERIFY2(wm.isEmpty(), qPrintable(wm));
    }

    void cleanupTestCase() { m_openbox.stop(); }

    void cleanup() {
        if (m_h) {
            m_h->popToRoot();
            UiHarness::waitFor([&] { return !m_h->find(QStringLiteral("playerScreen")); }, 10000);
        }
        WindowManager::instance()->attach(nullptr);
        m_h.reset();
        m_f.reset();
        m_host = nullptr;
    }

    // P: the window becomes a small one at the bottom-right, above the others, and the film
    // plays on without a new request; the overlay comes with the pointer and goes 3 s later;
    // Escape brings back the exact window.
    void pipShrinksTheWindowInPlace() {
        PlayerScreenState* s = play();
        QVERIFY(s);
        QWindow& w = m_h->view();
        const QRect before = placed();
        const QSize minimum = w.minimumSize();
        QCOMPARE(before.size(), QSize(1280, 720));
        QCOMPARE(minimum, QSize(850, 500));
        QVERIFY(!netWmState().contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        const int resolutions = m_server.requestCount(QStringLiteral("GET /api/stream "));
        const int downloads = m_server.requestCount(QStringLiteral("GET /dl"));

        QVERIFY2(pressP(s), qPrintable(QDebug::toString(w.geometry())));
        QVERIFY(near(w.geometry(), QRect(w.geometry().topLeft(), QSize(400, 167))));
        QTRY_VERIFY(netWmState().contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QVERIFY(WindowFrameController::instance()->isFullScreen());
        QVERIFY(!m_h->findVisible(QStringLiteral("controlsOverlay")));
        // Subtitles fit the small window.
        QQuickItem* surface = m_h->findVisible(QStringLiteral("playerSurface"));
        QCOMPARE(surface->property("subtitleScale").toReal(), 0.5);
        const QList<PlayerTrack> subtitles = s->player()->subtitleTracks();
        const auto spanish = std::find_if(subtitles.begin(), subtitles.end(),
                                          [](const PlayerTrack& t) { return t.language == QLatin1String("spa"); });
        QVERIFY(spanish != subtitles.end());
        s->player()->setSubtitleTrack(*spanish);
        QQuickItem* line = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((line = m_h->find(QStringLiteral("subtitleLine"))) && line->isVisible() &&
                                     !line->property("text").toString().isEmpty(),
                                 30000);
        QCOMPARE(line->property("font").value<QFont>().pixelSize(), 16);
        m_h->screenshot(QStringLiteral("player-pip-subtitles"));
        s->player()->setSubtitleTrack(PlayerTrack::off());
        const qint64 position = s->position();
        VERIFY_FRAMES_RISE(*m_h, m_server);
        QTRY_VERIFY_WITH_TIMEOUT(s->position() > position + 1000, 10000);
        QCOMPARE(m_server.requestCount(QStringLiteral("GET /api/stream ")), resolutions);
        QCOMPARE(m_server.requestCount(QStringLiteral("GET /dl")), downloads);

        // The overlay: with the pointer moving, then 3 s later on its own.
        QQuickItem* controls = m_h->find(QStringLiteral("pipControls"));
        QVERIFY(controls);
        QTRY_VERIFY(!s->pipControlsVisible() && controls->opacity() == 0);
        m_h->screenshot(QStringLiteral("player-pip-plain"));
        m_h->moveMouse({100, 60});
        m_h->moveMouse({120, 70});
        QTRY_VERIFY(s->pipControlsVisible());
        QTRY_COMPARE(controls->opacity(), 1.0);
        m_h->screenshot(QStringLiteral("player-pip-overlay"));
        QTRY_VERIFY_WITH_TIMEOUT(!s->pipControlsVisible(), 10000);
        QTRY_COMPARE(controls->opacity(), 0.0);

        m_h->key(Qt::Key_Escape);
        QTRY_VERIFY(!s->isPip());
        QVERIFY(s->isShown());
        QTRY_VERIFY_WITH_TIMEOUT(w.geometry().size() == before.size(), 10000);
        QTRY_COMPARE(placed(), before);
        QCOMPARE(w.minimumSize(), minimum);
        QTRY_VERIFY(!netWmState().contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        QVERIFY(!WindowFrameController::instance()->isFullScreen());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("controlsOverlay")));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("titleBarLoader")));
        QCOMPARE(surface->property("subtitleScale").toReal(), 1.0);
        m_h->screenshot(QStringLiteral("player-pip-restored"));
    }

    // P in full screen: full screen goes first (the window manager takes its time to put the
    // normal geometry back), then the small window; leaving PiP gives the normal window.
    void pipFromFullScreen() {
        PlayerScreenState* s = play();
        QVERIFY(s);
        QWindow& w = m_h->view();
        const QRect before = w.geometry();
        m_h->key(Qt::Key_F);
        QTRY_VERIFY(s->isFullscreen());
        QTRY_VERIFY_WITH_TIMEOUT(w.geometry() == w.screen()->geometry(), 10000);
        QVERIFY2(pressP(s), qPrintable(QDebug::toString(w.geometry())));
        QVERIFY(!s->isFullscreen());
        QVERIFY(!w.windowStates().testFlag(Qt::WindowFullScreen));
        VERIFY_FRAMES_RISE(*m_h, m_server);
        m_h->screenshot(QStringLiteral("player-pip-from-full-screen"));
        m_h->key(Qt::Key_Escape);
        QTRY_VERIFY(!s->isPip());
        // Its size; where a window lands after leaving full screen is the window manager's choice
        // (openbox centres it when it is slow to answer, as under the sanitizers).
        QTRY_VERIFY2_WITH_TIMEOUT(w.geometry().size() == before.size(), qPrintable(QDebug::toString(w.geometry())),
                                  10000);
        QVERIFY(!w.windowStates().testFlag(Qt::WindowFullScreen));
        QVERIFY(s->isShown());
    }

    // The window manager maximising the small window ends PiP: the normal page with the title
    // bar, in the maximised window.
    void windowManagerMaximisingEndsPip() {
        PlayerScreenState* s = play();
        QVERIFY(s);
        QWindow& w = m_h->view();
        const QSize minimum = w.minimumSize();
        QVERIFY2(pressP(s), qPrintable(QDebug::toString(w.geometry())));
        QTRY_VERIFY(w.isActive());
        WindowManagerProcess::run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+Up")});
        QTRY_VERIFY_WITH_TIMEOUT(w.windowStates().testFlag(Qt::WindowMaximized), 10000);
        QTRY_VERIFY(!s->isPip());
        QVERIFY(!WindowFrameController::instance()->isFullScreen());
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("titleBarLoader")));
        QVERIFY(s->showsControls());
        QCOMPARE(w.minimumSize(), minimum);
        QTRY_VERIFY(!netWmState().contains(QStringLiteral("_NET_WM_STATE_ABOVE")));
        m_h->click(m_h->findVisible(QStringLiteral("playerScreen")));
        QTRY_VERIFY(m_h->findVisible(QStringLiteral("controlsOverlay")));
        m_h->screenshot(QStringLiteral("player-pip-maximised-by-wm"));
    }
};

KAVRO_TEST_MAIN(PlayerPipUiTest)
#include "tst_player_pip_ui.moc"
