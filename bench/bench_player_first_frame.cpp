// Time from open to the first rendered frame, and CPU time per played second, of the player
// layer against the mpv command-line player on the same demo-service URL in the same run.
// Needs a display with OpenGL (scripts/bench runs it in its own Xvfb).
#include "CpuTime.h"
#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "app/KavroApp.h"
#include "platform/player/MpvPlayer.h"
#include "platform/player/ProbeNoiseFilter.h"
#include "platform/player/VideoSurface.h"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

using namespace kavro;
using kavro::bench::cpuSeconds;
using kavro::bench::median;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kFirstFrameRuns = 5;
constexpr int kPlayedSeconds = 10;

// Options both players share; the rest are each player's defaults.
const QStringList kCommonMpvArgs = {
    QStringLiteral("--no-config"), QStringLiteral("--ao=null"), QStringLiteral("--vo=gpu"),
    QStringLiteral("--hwdec=auto-safe"), QStringLiteral("--ytdl=no"), QStringLiteral("--load-scripts=no"),
    QStringLiteral("--osc=no"), QStringLiteral("--geometry=1280x720"), QStringLiteral("--sub-visibility=no"),
    // mpv skips software OpenGL (Mesa llvmpipe under Xvfb) while probing; ask for it outright.
    QStringLiteral("--gpu-sw=yes"),
};

const char* kScene = R"(
import QtQuick
import Kavro
Item {
    property MpvPlayer player
    // The player page paints nothing under its picture; a black page under it shows what one
    // full-window layer underneath costs.
    property bool blackUnder: false
    Rectangle { anchors.fill: parent; color: "black"; visible: parent.blackUnder }
    VideoSurface { objectName: "surface"; anchors.fill: parent; player: parent.player }
}
)";

struct Window {
    // Declared before the view: the render thread writes them until the view is gone.
    std::atomic<qint64> firstFrameNs{0};  // steady clock, set on the render thread
    std::atomic<int> swaps{0};
    QQuickView view;
    VideoSurface* surface = nullptr;

    explicit Window(MpvPlayer* player, bool blackUnder = false) {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 720);
        // The app's imports: the surface's subtitle line is made of the app's own pieces.
        KavroApp::configureEngine(*view.engine());
        QQmlComponent component(view.engine());
        component.setData(kScene, QUrl());
        view.setContent(QUrl(), &component, component.createWithInitialProperties(
                                               {{QStringLiteral("player"), QVariant::fromValue(player)},
                                                {QStringLiteral("blackUnder"), blackUnder}}));
        surface = view.rootObject()->findChild<VideoSurface*>(QStringLiteral("surface"));
        // The first swap that carries a video frame is when it is on screen. Runs on the render
        // thread, which may still swap while the item is being deleted: only the shared
        // counter is read there.
        QObject::connect(
            &view, &QQuickWindow::frameSwapped, &view,
            [this, frames = surface->renderedFrameCounter()] {
                ++swaps;
                if (frames->load() > 0 && firstFrameNs.load() == 0)
                    firstFrameNs = Clock::now().time_since_epoch().count();
            },
            Qt::DirectConnection);
        view.show();
    }
};

bool waitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(1);
    }
    return true;
}

struct OurRun {
    double fromOpenMs = -1;    // open() on a player whose surface is ready
    double fromCreateMs = -1;  // creating the player and its window, then open() at once
};

// Ours: a fresh player on a shown surface (as a player screen has it), then open.
OurRun ourFirstFrame(const QString& url) {
    const qint64 created = Clock::now().time_since_epoch().count();
    MpvPlayer player(MpvPlayer::Options{QStringLiteral("null"), true});
    Window window(&player);
    if (!waitFor([&] { return player.isVideoOutputReady(); }, 10000))
        return {};
    const qint64 start = Clock::now().time_since_epoch().count();
    auto opened = player.open(url, {{QStringLiteral("User-Agent"), QStringLiteral("KAVRO-Web-Stream")}});
    if (!waitFor([&] { return window.firstFrameNs.load() != 0; }, 20000))
        return {};
    OurRun run;
    run.fromOpenMs = double(window.firstFrameNs.load() - start) / 1e6;
    player.dispose();
    QCoro::waitFor(std::move(opened));

    // The same with the open issued right after creation (held until the surface is ready).
    const qint64 created2 = Clock::now().time_since_epoch().count();
    MpvPlayer cold(MpvPlayer::Options{QStringLiteral("null"), true});
    auto coldOpened = cold.open(url, {{QStringLiteral("User-Agent"), QStringLiteral("KAVRO-Web-Stream")}});
    Window coldWindow(&cold);
    if (waitFor([&] { return coldWindow.firstFrameNs.load() != 0; }, 20000))
        run.fromCreateMs = double(coldWindow.firstFrameNs.load() - created2) / 1e6;
    cold.dispose();
    QCoro::waitFor(std::move(coldOpened));
    Q_UNUSED(created);
    return run;
}

struct MpvRun {
    double firstFrameMs = -1;      // from its first "Opening" line to "first video frame ... shown"
    double coldFirstFrameMs = -1;  // from starting the process to that line being printed
    double cpuSeconds = 0;
};

MpvRun runMpv(const QString& mpv, const QString& url, double lengthSeconds) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = kCommonMpvArgs;
    args << QStringLiteral("--msg-level=all=v") << QStringLiteral("--msg-time")
         << QStringLiteral("--length=%1").arg(lengthSeconds) << QStringLiteral("--user-agent=KAVRO-Web-Stream") << url;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    const qint64 started = Clock::now().time_since_epoch().count();
    qint64 shownAt = 0;
    QByteArray output;
    QObject::connect(&p, &QProcess::readyRead, &p, [&] {
        output += p.readAll();
        if (!shownAt && output.contains("first video frame after restart shown"))
            shownAt = Clock::now().time_since_epoch().count();
    });
    p.start(mpv, args);
    QEventLoop loop;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    loop.exec();
    output += p.readAll();
    MpvRun run;
    run.cpuSeconds = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;  // reaped by QProcess
    static const QRegularExpression stamp(QStringLiteral("^\\[\\s*([0-9.]+)\\]"));
    double opening = -1, shown = -1;
    if (shownAt)
        run.coldFirstFrameMs = double(shownAt - started) / 1e6;
    for (const QString& line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const auto m = stamp.match(line);
        if (!m.hasMatch())
            continue;
        if (opening < 0 && line.contains(QLatin1String("] Opening ")))
            opening = m.captured(1).toDouble();
        if (shown < 0 && line.contains(QLatin1String("first video frame after restart shown")))
            shown = m.captured(1).toDouble();
    }
    if (opening >= 0 && shown >= 0)
        run.firstFrameMs = (shown - opening) * 1000.0;
    return run;
}

// Steady playback: CPU of this process between 2 s and 2 + kPlayedSeconds s of media played.
double ourCpuPerPlayedSecond(const QString& url, bool blackUnder) {
    MpvPlayer player(MpvPlayer::Options{QStringLiteral("null"), true});
    // KAVRO_BENCH_MPV="name=value;name=value" tries libmpv settings on our side.
    for (const QString& item : qEnvironmentVariable("KAVRO_BENCH_MPV").split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        if (eq > 0)
            QCoro::waitFor(player.setMpvProperty(item.left(eq), item.mid(eq + 1)));
    }
    Window window(&player, blackUnder);
    auto opened = player.open(url, {{QStringLiteral("User-Agent"), QStringLiteral("KAVRO-Web-Stream")}});
    if (!waitFor([&] { return player.position() >= 2000; }, 30000))
        return -1;
    const double before = cpuSeconds(RUSAGE_SELF);
    const int framesBefore = window.surface->renderedFrameCount();
    const int swapsBefore = window.swaps.load();
    if (!waitFor([&] { return player.position() >= 2000 + kPlayedSeconds * 1000; }, (kPlayedSeconds + 30) * 1000))
        return -1;
    const double used = cpuSeconds(RUSAGE_SELF) - before;
    std::printf("      (%d video frames drawn, %d window frames, in %d s of playback)\n",
                window.surface->renderedFrameCount() - framesBefore, window.swaps.load() - swapsBefore, kPlayedSeconds);
    player.dispose();
    QCoro::waitFor(std::move(opened));
    return used / kPlayedSeconds;
}

// The same for mpv: the difference between a run of 2 + kPlayedSeconds s and one of 2 s, so
// its process start and file opening are left out as ours are.
double mpvCpuPerPlayedSecond(const QString& mpv, const QString& url) {
    const double shortRun = runMpv(mpv, url, 2).cpuSeconds;
    const double longRun = runMpv(mpv, url, 2 + kPlayedSeconds).cpuSeconds;
    return (longRun - shortRun) / kPlayedSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    ProbeNoiseFilter::install();
    KavroApp::prepareGraphics();
    QGuiApplication app(argc, argv);
    const QString mpv = QStandardPaths::findExecutable(QStringLiteral("mpv"));
    if (mpv.isEmpty()) {
        std::printf("bench_player_first_frame: the mpv command-line player is missing\n");
        return 1;
    }
    DevServerProcess server;
    if (!server.start()) {
        std::printf("bench_player_first_frame: demo service: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    const DemoStreams streams = DemoStreams::fetch(server);
    if (!streams.isValid()) {
        std::printf("bench_player_first_frame: no stream URLs from the demo service\n");
        return 1;
    }

    std::printf("player first frame and CPU, %d runs per stream (median), reference: mpv %s\n", kFirstFrameRuns,
                qPrintable(mpv));
    std::printf("open->1st: open() on a ready player; mpv: its first \"Opening\" line to its first frame shown\n");
    std::printf("cold->1st: player and window created, open() at once; mpv: process start to first frame shown\n");
    std::printf("cpu/s: CPU time per second of steady playback (from 2 s to %d s of the clip), nothing painted under\n"
                "       the surface, as on the player page\n", 2 + kPlayedSeconds);
    std::printf("%-5s %14s %14s %7s %14s %14s %7s %12s %12s %7s\n", "clip", "ours open->1st", "mpv open->1st", "ratio",
                "ours cold", "mpv cold", "ratio", "ours cpu/s", "mpv cpu/s", "ratio");
    for (const QString& container : {QStringLiteral("mp4"), QStringLiteral("mkv")}) {
        const QString url = streams.url(container);
        std::vector<double> ours, theirs, oursCold, theirsCold;
        // Interleaved, so drift on a shared machine hits both alike.
        for (int i = 0; i < kFirstFrameRuns; ++i) {
            const OurRun o = ourFirstFrame(url);
            ours.push_back(o.fromOpenMs);
            oursCold.push_back(o.fromCreateMs);
            const MpvRun m = runMpv(mpv, url, 0.5);
            theirs.push_back(m.firstFrameMs);
            theirsCold.push_back(m.coldFirstFrameMs);
        }
        const double oursCpu = ourCpuPerPlayedSecond(url, false);
        const double oursCpuBlackUnder = ourCpuPerPlayedSecond(url, true);
        const double mpvCpu = mpvCpuPerPlayedSecond(mpv, url);
        const double a = median(ours), b = median(theirs), c = median(oursCold), d = median(theirsCold);
        std::printf("%-5s %11.1f ms %11.1f ms %6.2fx %11.1f ms %11.1f ms %6.2fx %10.3f s %10.3f s %6.2fx\n",
                    qPrintable(container), a, b, b > 0 ? a / b : 0.0, c, d, d > 0 ? c / d : 0.0, oursCpu, mpvCpu,
                    mpvCpu > 0 ? oursCpu / mpvCpu : 0.0);
        std::printf("%-5s ours cpu/s with a black page under the surface: %.3f s (%.2fx mpv)\n", qPrintable(container),
                    oursCpuBlackUnder, mpvCpu > 0 ? oursCpuBlackUnder / mpvCpu : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
