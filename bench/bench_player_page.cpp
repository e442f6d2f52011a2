// From pushing the player page to its first frame on screen (token lookup, stream resolution,
// buffering settings, open, first frame), against the mpv command line started on the address
// the service resolved, with the same network options, from process start to its first frame
// shown. Runs alternate; medians. Needs a display with OpenGL (scripts/bench runs it in Xvfb).
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/KavroApp.h"
#include "app/Navigator.h"
#include "platform/player/VideoSurface.h"
#include "presentation/screens/player/PlayerScreenState.h"

#include <QtQml/qqmlextensionplugin.h>
// Both sides are timed on one steady clock and give milliseconds, or -1 if no frame was seen.
// pageRun pushes the page and lets the window's swap signal record the moment, using a frame
// counter that the GUI thread hands over once the surface exists; mpvRun records when a line of
// mpv's log arrives. The page resolves its stream anew in each run, while mpv gets the address
// main resolved once. pageRun pops its page before returning, so mpv starts after it.
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

using namespace kavro;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 7;
const QString kMoviePart = QStringLiteral("https://cdn.kavro.invalid/mov-001/parte-1");

// Takes a copy, so sorting leaves the caller's run order alone. Seven values give the fourth
// smallest, v[3]; an even count averages the middle two, so 2 and 4 give 3; an empty list gives
// -1.
double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A steady clock is not moved by changes to the system time. Callers divide differences by 1e6 to
// get ms, which relies on nanosecond ticks.
qint64 now() { return Clock::now().time_since_epoch().count(); }

// Push → first swap carrying a video frame, in ms; -1 on failure.
double pageRun(UiHarness& h, ScreenFixture& f) {
    // Null until the surface is found; atomic because the GUI thread sets it while the render
    // thread may be reading it.
    std::atomic<const std::atomic<int>*> frames{nullptr};
    std::atomic<qint64> shownNs{0};
    // Shares ownership of the counter, so it stays readable on the render thread even if the
    // surface is deleted.
    std::shared_ptr<const std::atomic<int>> keep;
    // Connected before the push, so swaps are watched from the start.
    const auto swapped = QObject::connect(
        &h.view(), &QQuickWindow::frameSwapped, &h.view(),
        [&] {
            const std::atomic<int>* counter = frames.load();
            // Swaps before the first video frame show only the page itself and do not count; once
            // set, the time is not overwritten by later swaps.
            if (counter && counter->load() > 0 && shownNs.load() == 0)
                shownNs = now();
        },
        Qt::DirectConnection);
    const int depth = Navigator::instance()->depth();
    // Taken before the push, so building the page is part of the measured time.
    const qint64 start = now();
    Navigator::instance()->pushPage(Navigator::Page::Player,
                                    {{QStringLiteral("services"), QVariant::fromValue(f.services())},
                                     {QStringLiteral("title"), QStringLiteral("El Último Faro")},
                                     {QStringLiteral("streamUrl"), kMoviePart},
                                     {QStringLiteral("mediaId"), QStringLiteral("mov-001")},
                                     {QStringLiteral("mediaType"), QStringLiteral("movie")}});
    UiHarness::waitFor([&] {
        auto* surface = qobject_cast<VideoSurface*>(h.findVisible(QStringLiteral("playerSurface")));
        // The surface may not exist on the first polls. The counter is taken once only, and
        // ownership is stored before the raw pointer is handed to the render thread.
        if (surface && !keep) {
            keep = surface->renderedFrameCounter();
            frames = keep.get();
        }
        return shownNs.load() != 0;
    }, 30000);
    // The slot refers to locals of this function, so it must be gone before they are.
    QObject::disconnect(swapped);
    const double ms = shownNs.load() ? double(shownNs.load() - start) / 1e6 : -1;
    Navigator::instance()->pop();
    // Back to the depth from before the push and with the page item gone, so the next run cannot
    // pick up this run's surface.
    UiHarness::waitFor([&] { return Navigator::instance()->depth() == depth && !h.find(QStringLiteral("playerScreen")); },
                       10000);
    return ms;
}

// mpv from process start to its "first video frame after restart shown" line.
double mpvRun(const QString& mpv, const QString& url) {
    // Verbose messages are needed for the log line that mpvRun looks for, and the 0.5 s length
    // makes mpv quit by itself soon after its first frame.
    QStringList args = {QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=gpu"),
                        QStringLiteral("--gpu-sw=yes"), QStringLiteral("--hwdec=auto-safe"), QStringLiteral("--ytdl=no"),
                        QStringLiteral("--load-scripts=no"), QStringLiteral("--osc=no"),
                        QStringLiteral("--geometry=1280x720"), QStringLiteral("--sub-visibility=no"),
                        QStringLiteral("--msg-level=all=v"), QStringLiteral("--length=0.5"),
                        QStringLiteral("--http-header-fields=User-Agent: ") + PlayerScreenState::streamUserAgent()};
    for (const auto& [name, value] : PlayerScreenState::bufferingProperties())
        args << QStringLiteral("--%1=%2").arg(name, value);
    args << url;
    QProcess p;
    // With both channels merged, the line is found whichever one mpv writes it to.
    p.setProcessChannelMode(QProcess::MergedChannels);
    qint64 shownAt = 0;
    QByteArray output;
    QObject::connect(&p, &QProcess::readyRead, &p, [&] {
        // The search covers all output so far, because a read can end in the middle of the line:
        // "first video fra" in one chunk and the rest in the next.
        output += p.readAll();
        if (!shownAt && output.contains("first video frame after restart shown"))
            shownAt = now();
    });
    // Taken just before the start, so launching the process counts, as building the page does on
    // the other side.
    const qint64 started = now();
    p.start(mpv, args);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    // Stops waiting after 60 s; if the line was not seen by then, the result is -1.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    return shownAt ? double(shownAt - started) / 1e6 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    KavroApp::prepareGraphics();
    QGuiApplication app(argc, argv);
    qputenv("KAVRO_TEST_RUN", "1");
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        std::printf("bench_player_page: the mpv command-line player is missing\n");
        return 1;
    }
    DevServerProcess server;
    if (!server.start()) {
        std::printf("bench_player_page: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    ScreenFixture f;
    f.pointAt(server.baseUrlString());
    ScreenFixture::await(f.api().saveToken(server.demoToken(DevServerProcess::DemoUser::Vip)));
    // A failed call becomes an empty resolution, so the check below handles it like an answer with
    // no address.
    const StreamResolution resolved = ScreenFixture::await(f.api().resolveStream(kMoviePart)).value_or(StreamResolution());
    if (!resolved.streamUrl) {
        std::printf("bench_player_page: the demo service resolved nothing\n");
        return 1;
    }
    PlayerScreenState::setPlayerOptions({QStringLiteral("null"), true});
    UiHarness h({1280, 720});
    h.loadApp();

    // One unmeasured run of each warms the disk cache and the service.
    pageRun(h, f);
    mpvRun(mpv, *resolved.streamUrl);
    std::vector<double> ours, theirs;
    for (int i = 0; i < kRuns; ++i) {
        ours.push_back(pageRun(h, f));
        theirs.push_back(mpvRun(mpv, *resolved.streamUrl));
        std::printf("run %d: page %.0f ms, mpv %.0f ms\n", i + 1, ours.back(), theirs.back());
    }
    const double a = median(ours), b = median(theirs);
    // Below 1 the ratio means the page was faster: 300 ms against 400 ms prints 0.75x. It prints
    // 0.00x when mpv has no positive median.
    std::printf("push -> first frame (median of %d, interleaved): page %.0f ms, mpv %.0f ms, ratio %.2fx\n", kRuns, a,
                b, b > 0 ? a / b : 0);
    return 0;
}
