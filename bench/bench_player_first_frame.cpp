// Time from open to the first rendered frame, and CPU time per played second, of the player
// layer against the mpv command-line player on the same demo-service URL in the same run.
// Needs a display with OpenGL (scripts/bench runs it in its own Xvfb).
#include "DevServerProcess.h"
#include "PlayerTestSupport.h"
#include "platform/player/MpvPlayer.h"
#include "platform/player/VideoSurface.h"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include <QCoroFuture>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickView>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

using namespace kavro;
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

double cpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

const char* kScene = R"(
import QtQuick
import Kavro
Rectangle {
    property MpvPlayer player
    color: "black"
    VideoSurface { objectName: "surface"; anchors.fill: parent; player: parent.player }
}
)";

struct Window {
    QQuickView view;
    VideoSurface* surface = nullptr;
    std::atomic<qint64> firstFrameNs{0};  // steady clock, set on the render thread
    std::atomic<int> swaps{0};

    explicit Window(MpvPlayer* player) {
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(1280, 720);
        QQmlComponent component(view.engine());
        component.setData(kScene, QUrl());
        view.setContent(QUrl(), &component, component.createWithInitialProperties(
                                               {{QStringLiteral("player"), QVariant::fromValue(player)}}));
        surface = view.rootObject()->findChild<VideoSurface*>(QStringLiteral("surface"));
        // The first swap that carries a video frame is when it is on screen.
        QObject::connect(
            &view, &QQuickWindow::frameSwapped, &view,
            [this] {
                ++swaps;
                if (surface && surface->renderedFrameCount() > 0 && firstFrameNs.load() == 0)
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

// Ours: a fresh player on a shown surface (as a player screen has it), then open.
double ourFirstFrameMs(const QString& url) {
    MpvPlayer player(MpvPlayer::Options{QStringLiteral("null"), true});
    Window window(&player);
    if (!waitFor([&] { return player.isVideoOutputReady(); }, 10000))
        return -1;
    const qint64 start = Clock::now().time_since_epoch().count();
    auto opened = player.open(url, {{QStringLiteral("User-Agent"), QStringLiteral("KAVRO-Web-Stream")}});
    if (!waitFor([&] { return window.firstFrameNs.load() != 0; }, 20000))
        return -1;
    const double ms = double(window.firstFrameNs.load() - start) / 1e6;
    player.dispose();
    QCoro::waitFor(std::move(opened));
    return ms;
}

struct MpvRun {
    double firstFrameMs = -1;  // from its first "Opening" line to "first video frame ... shown"
    double cpuSeconds = 0;
};

MpvRun runMpv(const QString& mpv, const QString& url, double lengthSeconds) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = kCommonMpvArgs;
    args << QStringLiteral("--msg-level=all=v") << QStringLiteral("--msg-time")
         << QStringLiteral("--length=%1").arg(lengthSeconds) << QStringLiteral("--user-agent=KAVRO-Web-Stream") << url;
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    p.start(mpv, args);
    p.waitForFinished(120000);
    MpvRun run;
    run.cpuSeconds = cpuSeconds(RUSAGE_CHILDREN) - cpuBefore;  // reaped by QProcess
    static const QRegularExpression stamp(QStringLiteral("^\\[\\s*([0-9.]+)\\]"));
    double opening = -1, shown = -1;
    for (const QString& line : QString::fromUtf8(p.readAll()).split(QLatin1Char('\n'))) {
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

// CPU of this process from creating the player to `seconds` of media played, per second.
double ourCpuPerPlayedSecond(const QString& url) {
    const double before = cpuSeconds(RUSAGE_SELF);
    MpvPlayer player(MpvPlayer::Options{QStringLiteral("null"), true});
    Window window(&player);
    auto opened = player.open(url, {{QStringLiteral("User-Agent"), QStringLiteral("KAVRO-Web-Stream")}});
    if (!waitFor([&] { return player.position() >= kPlayedSeconds * 1000; }, (kPlayedSeconds + 30) * 1000))
        return -1;
    const double used = cpuSeconds(RUSAGE_SELF) - before;
    std::printf("  (frames drawn: %d video, %d window swaps)\n", window.surface->renderedFrameCount(), window.swaps.load());
    player.dispose();
    QCoro::waitFor(std::move(opened));
    return used / kPlayedSeconds;
}

}  // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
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
    std::printf("%-5s %14s %14s %7s %14s %14s %7s\n", "clip", "ours open->1st", "mpv open->1st", "ratio",
                "ours cpu/s", "mpv cpu/s", "ratio");
    for (const QString& container : {QStringLiteral("mp4"), QStringLiteral("mkv")}) {
        const QString url = streams.url(container);
        std::vector<double> ours, theirs;
        // Interleaved, so drift on a shared machine hits both alike.
        for (int i = 0; i < kFirstFrameRuns; ++i) {
            ours.push_back(ourFirstFrameMs(url));
            theirs.push_back(runMpv(mpv, url, 0.5).firstFrameMs);
        }
        const double oursCpu = ourCpuPerPlayedSecond(url);
        const double mpvCpu = runMpv(mpv, url, kPlayedSeconds).cpuSeconds / kPlayedSeconds;
        const double a = median(ours), b = median(theirs);
        std::printf("%-5s %11.1f ms %11.1f ms %6.2fx %12.3f s %12.3f s %6.2fx\n", qPrintable(container), a, b,
                    b > 0 ? a / b : 0.0, oursCpu, mpvCpu, mpvCpu > 0 ? oursCpu / mpvCpu : 0.0);
        std::fflush(stdout);
    }
    return 0;
}
