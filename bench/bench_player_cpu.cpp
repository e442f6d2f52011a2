// CPU per played second of the player page as a user sees it (the app's window with its title
// bar, 1280x720), with the controls hidden and with them shown, against the mpv command line on
// the address the service resolved with the same network options. Rounds alternate the three;
// medians. Needs a display with OpenGL (scripts/bench runs it in Xvfb).
#include "CpuTime.h"
#include "DemoUiTest.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/KavroApp.h"
#include "app/Navigator.h"
#include "platform/player/VideoSurface.h"
#include "presentation/screens/player/PlayerScreenState.h"

#include <QtQml/qqmlextensionplugin.h>
// main resolves the clip's address once, then in each round pushes a new player page, measures it
// over three windows, pops it and runs the mpv process four times on that address. measure reads
// running counters (surface frames, window swaps, this process's CPU) before and after a stretch
// of playback and divides the differences by the media time played. mpvCpu reads the CPU of
// finished child processes instead, and main subtracts a short run from a long one so that
// start-up cancels out. The page is popped before mpv starts, so that the two do not compete for
// the processor.
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

using namespace kavro;
using kavro::bench::cpuSeconds;
using kavro::bench::median;

namespace {

constexpr int kRounds = 3;
// Seconds of media, not of wall time: a window ends once the position has moved on by 10 * 1000
// ms.
constexpr int kPlayedSeconds = 10;
const QString kEpisodePart = QStringLiteral("https://cdn.kavro.invalid/ser-01-t1/parte-1");

// The -1 defaults mark a rate that was not measured, as when the surface is not found; the two
// that start at 0 are counts that can really be zero.
struct Window {
    double cpuPerSecond = -1;
    double framesPerSecond = -1;
    double directShare = 0;  // renders straight into the window, per video frame
    double swapsPerSecond = -1;
    double layerDrawsPerSecond = 0;  // the picture drawn into layers (the controls' glass)
};

// Returns null unless the page is playing past the 2 s mark within 30 s, which main treats as the
// end of the whole run.
PlayerScreenState* pushPage(UiHarness& h, ScreenFixture& f) {
    PlayerScreenState* s = DemoUiTest::pushPlayer(h, {{QStringLiteral("services"), QVariant::fromValue(f.services())},
                                                       {QStringLiteral("title"), QStringLiteral("Calle Sin Salida")},
                                                       {QStringLiteral("streamUrl"), kEpisodePart},
                                                       {QStringLiteral("mediaId"), QStringLiteral("ser-01-t1")},
                                                       {QStringLiteral("mediaType"), QStringLiteral("series")},
                                                       // From the start each round: resuming where the last round
                                                       // stopped ran the third round's last window off the clip's end
                                                       // (a stalled position over a 30 s wait).
                                                       {QStringLiteral("startPositionMillis"), QVariant::fromValue(qint64(0))}});
    // Waiting for 2000 ms of media keeps opening and first buffering out of the windows; main's 2
    // s mpv run does the same for the reference.
    if (!s || !UiHarness::waitFor([&] { return s->isPlaying() && s->position() > 2000; }, 30000))
        return nullptr;
    // Waits out the page push, so that its transition is not counted as playback cost.
    UiHarness::waitFor([&] { return h.stackSettled(); });
    return s;
}

// `layerFrameInterval` >= 0 sets the surface's for this window (-1: the page's own).
Window measure(UiHarness& h, PlayerScreenState* s, bool controls, int layerFrameInterval = -1) {
    auto* surface = qobject_cast<VideoSurface*>(h.findVisible(QStringLiteral("playerSurface")));
    if (!surface)
        return {};
    // Read before the override below, since this is the value the guard puts back.
    const int pageInterval = surface->layerFrameInterval();
    if (layerFrameInterval >= 0)
        surface->setLayerFrameInterval(layerFrameInterval);
    // The three windows of a round share one surface, and in odd rounds the overridden one comes
    // first; without this the next window would inherit its interval.
    const auto restore = qScopeGuard([&] { surface->setLayerFrameInterval(pageInterval); });
    // The call is a toggle, so it is made only when the state differs; that lets the windows come
    // in either order.
    if (s->controlsVisible() != controls)
        s->_toggleControls();
    // The controls' fade settles before the window starts.
    QTest::qWait(600);
    // The baselines are read after the fade wait, so the fade's own drawing stays out of the
    // differences.
    const qint64 startPosition = s->position();
    const int startFrames = surface->renderedFrameCount();
    const int startDirect = surface->directRenderCount();
    const int startLayer = surface->layerDrawCount();
    // Atomic because with Qt's threaded render loop frameSwapped is emitted on the render thread
    // while this thread reads the count.
    std::atomic<int> swaps{0};
    // A direct connection counts at the swap itself instead of queueing an event for the GUI
    // thread. The lambda refers to a local, so it is disconnected before the function returns.
    const auto counting = QObject::connect(&h.view(), &QQuickWindow::frameSwapped, &h.view(), [&] { ++swaps; },
                                           Qt::DirectConnection);
    // RUSAGE_SELF adds up all threads of this process, decoding and rendering included, and leaves
    // out child processes.
    const double startCpu = cpuSeconds(RUSAGE_SELF);
    const QMap<QString, double> startThreads = kavro::bench::cpuByThread();
    // Gives up after (10 + 20) * 1000 = 30000 ms. The result is not needed: a window that stalled
    // at 8 s of media is divided by 8, not by 10.
    UiHarness::waitFor([&] { return s->position() >= startPosition + kPlayedSeconds * 1000; },
                       (kPlayedSeconds + 20) * 1000);
    QObject::disconnect(counting);
    const double played = double(s->position() - startPosition) / 1000.0;
    // BENCH_TRACE=1: the CPU per played second of each kind of thread.
    if (qEnvironmentVariableIsSet("BENCH_TRACE") && played > 1) {
        const QMap<QString, double> end = kavro::bench::cpuByThread();
        QString line = controls ? QStringLiteral("  shown:") : QStringLiteral("  hidden:");
        // A thread name absent at the start counts from 0. Small shares are dropped: 0.04 s over
        // 10 played seconds is 0.004, under the 0.005 limit.
        for (auto it = end.begin(); it != end.end(); ++it)
            if (const double d = (it.value() - startThreads.value(it.key())) / played; d >= 0.005)
                line += QStringLiteral(" %1 %2").arg(it.key()).arg(d, 0, 'f', 3);
        std::printf("%s\n", qPrintable(line));
    }
    Window w;
    w.swapsPerSecond = swaps.load() / played;
    // With a second or less played, the CPU and frame rates keep their -1 rather than being worked
    // out from too short a stretch.
    if (played > 1) {
        w.cpuPerSecond = (cpuSeconds(RUSAGE_SELF) - startCpu) / played;
        const int frames = surface->renderedFrameCount() - startFrames;
        w.framesPerSecond = frames / played;
        // 240 frames of which 180 went straight to the window give 0.75; with no frames the share
        // is 0 instead of a division by zero.
        w.directShare = frames > 0 ? double(surface->directRenderCount() - startDirect) / frames : 0;
        w.layerDrawsPerSecond = (surface->layerDrawCount() - startLayer) / played;
    }
    return w;
}

// mpv's CPU for `seconds` of the stream, process start and opening included; with `controls`,
// its own on-screen controller stays shown all the while.
double mpvCpu(const QString& mpv, const QString& url, double seconds, bool controls = false) {
    // --no-config keeps the user's own mpv settings out of the comparison, and the geometry
    // matches the page's window so both fill the same number of pixels.
    QStringList args = {QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=gpu"),
                        QStringLiteral("--gpu-sw=yes"), QStringLiteral("--hwdec=auto-safe"), QStringLiteral("--ytdl=no"),
                        QStringLiteral("--load-scripts=no"), QStringLiteral("--no-terminal"),
                        QStringLiteral("--geometry=1280x720"), QStringLiteral("--sub-visibility=no"),
                        QStringLiteral("--length=%1").arg(seconds),
                        QStringLiteral("--http-header-fields=User-Agent: ") + PlayerScreenState::streamUserAgent()};
    // The controller normally hides when the mouse rests, so it has to be forced visible to be
    // drawn for the whole run.
    if (controls)
        args << QStringLiteral("--osc=yes") << QStringLiteral("--script-opts=osc-visibility=always");
    else
        args << QStringLiteral("--osc=no");
    // The page's own buffering settings, each pair turned into an option: name "cache" with value
    // "yes" would become --cache=yes.
    for (const auto& [name, value] : PlayerScreenState::bufferingProperties())
        args << QStringLiteral("--%1=%2").arg(name, value);
    args << url;
    QProcess p;
    // mpv's errors go to this program's error stream, while its normal output is discarded and so
    // needs no reading.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    // RUSAGE_CHILDREN is a running total over children that have ended and been waited for. The
    // difference isolates this run, and a child still running adds nothing.
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    p.start(mpv, args);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // Ends the wait after 120 s if finished has not arrived by then.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    return cpuSeconds(RUSAGE_CHILDREN) - before;  // reaped by QProcess
}

}  // namespace

int main(int argc, char** argv) {
    KavroApp::prepareGraphics();
    QGuiApplication app(argc, argv);
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        std::printf("bench_player_cpu: the mpv command-line player is missing\n");
        return 1;
    }
    DevServerProcess server;
    if (!server.start()) {
        std::printf("bench_player_cpu: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    ScreenFixture f;
    f.pointAt(server.baseUrlString());
    ScreenFixture::await(f.api().saveToken(server.demoToken(DevServerProcess::DemoUser::Vip)));
    // The empty fallback lets one check below catch both a failed call and an answer without an
    // address.
    const StreamResolution resolved = ScreenFixture::await(f.api().resolveStream(kEpisodePart)).value_or(StreamResolution());
    if (!resolved.streamUrl) {
        std::printf("bench_player_cpu: the demo service resolved nothing\n");
        return 1;
    }
    PlayerScreenState::setPlayerOptions({QStringLiteral("null"), true});
    // Far longer than a round's windows, each of which lasts at most about 31 s, so the controls
    // do not hide themselves while they are being measured.
    PlayerScreenState::setHideControlsDelay(std::chrono::minutes(10));
    UiHarness h({1280, 720});
    h.loadApp();

    std::printf("player page CPU per played second (%d s windows, %d rounds), reference: mpv %s\n", kPlayedSeconds,
                kRounds, qPrintable(mpv));
    std::vector<double> hidden, shown, shownEveryFrame, reference, referenceShown;
    for (int round = 0; round < kRounds; ++round) {
        PlayerScreenState* s = pushPage(h, f);
        if (!s) {
            std::printf("bench_player_cpu: the page did not play\n");
            return 1;
        }
        // Rounds 1 and 3 as printed go hidden, shown, every frame; round 2 goes the other way, so
        // the outer two trade places in the clip and the plain shown window stays in the middle.
        const bool hiddenFirst = round % 2 == 0;
        Window off, on, onEveryFrame;
        if (hiddenFirst) {
            off = measure(h, s, false);
            on = measure(h, s, true);
            onEveryFrame = measure(h, s, true, 0);
        } else {
            onEveryFrame = measure(h, s, true, 0);
            on = measure(h, s, true);
            off = measure(h, s, false);
        }
        // Taken before the pop so the wait can see the stack shrink by one. It also waits for the
        // page item to go, so that its player does not run beside mpv and the next round cannot
        // find the old surface.
        const int depth = Navigator::instance()->depth();
        Navigator::instance()->pop();
        UiHarness::waitFor([&] { return Navigator::instance()->depth() == depth - 1 && !h.find(QStringLiteral("playerScreen")); },
                           10000);
        // Its start and opening left out, as the page's are.
        const double theirs =
            (mpvCpu(mpv, *resolved.streamUrl, 2 + kPlayedSeconds) - mpvCpu(mpv, *resolved.streamUrl, 2)) / kPlayedSeconds;
        // A 12 s run less a 2 s run leaves 10 s of steady playback: 3.0 s and 0.8 s of CPU would
        // give (3.0 - 0.8) / 10 = 0.22 s.
        const double theirsShown = (mpvCpu(mpv, *resolved.streamUrl, 2 + kPlayedSeconds, true) -
                                    mpvCpu(mpv, *resolved.streamUrl, 2, true)) /
                                   kPlayedSeconds;
        std::printf("round %d: controls hidden %.3f s (%.1f frames/s, %.1f swaps/s, %.0f%% straight into the window) | "
                    "shown %.3f s (%.1f frames/s, %.1f swaps/s, %.0f%%, %.1f layer draws/s) | mpv %.3f s, with its "
                    "controls shown %.3f s | shown, the glass taking every frame %.3f s (%.1f layer draws/s)\n",
                    round + 1, off.cpuPerSecond, off.framesPerSecond, off.swapsPerSecond, 100 * off.directShare,
                    on.cpuPerSecond, on.framesPerSecond, on.swapsPerSecond, 100 * on.directShare,
                    on.layerDrawsPerSecond, theirs, theirsShown, onEveryFrame.cpuPerSecond,
                    onEveryFrame.layerDrawsPerSecond);
        // Redirected output is block buffered, so without the flush a finished round would not
        // show until much later.
        std::fflush(stdout);
        hidden.push_back(off.cpuPerSecond);
        shown.push_back(on.cpuPerSecond);
        shownEveryFrame.push_back(onEveryFrame.cpuPerSecond);
        reference.push_back(theirs);
        referenceShown.push_back(theirsShown);
    }
    // Each median is taken on its own, so a ratio may pair values from different rounds.
    const double a = median(hidden), b = median(shown), c = median(reference);
    const double d = median(referenceShown);
    // A reference of zero or less prints as 0.00x instead of dividing by it.
    std::printf("medians: controls hidden %.3f s CPU per played s (%.2fx mpv), shown %.3f s (%.2fx), mpv %.3f s\n", a,
                c > 0 ? a / c : 0, b, c > 0 ? b / c : 0, c);
    std::printf("  with the controls shown against mpv with its own controls shown (%.3f s): %.2fx\n", d, d > 0 ? b / d : 0);
    std::printf("  shown with the glass taking every frame: %.3f s (%.2fx mpv)\n", median(shownEveryFrame),
                c > 0 ? median(shownEveryFrame) / c : 0);
    return 0;
}
