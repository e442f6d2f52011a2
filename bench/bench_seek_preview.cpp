// What seek-bar previews cost while a film plays: 10 s of playback with the pointer swept back
// and forth over the seek bar (a picture wanted at every step), against 10 s of the same playback
// with the pointer still, in the same page, windows alternating. Per window: CPU time of the whole
// process per played second (both libmpv cores are threads of it) and frames drawn per played
// second. A fresh page each round, so every sweep starts with no picture taken.
#include "CpuTime.h"
#include "DevServerProcess.h"
#include "ScreenFixture.h"
#include "UiHarness.h"

#include "app/KavroApp.h"
#include "app/Navigator.h"
#include "platform/player/VideoSurface.h"
#include "presentation/screens/player/PlayerScreenState.h"

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using namespace kavro;
using kavro::bench::cpuSeconds;
using kavro::bench::median;

namespace {

constexpr int kRounds = 3;
constexpr int kWindowMs = 10'000;
const QString kEpisodePart = QStringLiteral("https://cdn.kavro.invalid/ser-01-t1/parte-1");

struct Window {
    double cpuPerSecond = -1;
    double framesPerSecond = -1;
    int pictures = 0;
};

PlayerScreenState* pushPage(UiHarness& h, ScreenFixture& f) {
    Navigator::instance()->pushPage(Navigator::Page::Player,
                                    {{QStringLiteral("services"), QVariant::fromValue(f.services())},
                                     {QStringLiteral("title"), QStringLiteral("Calle Sin Salida")},
                                     {QStringLiteral("streamUrl"), kEpisodePart},
                                     {QStringLiteral("mediaId"), QStringLiteral("ser-01-t1")},
                                     {QStringLiteral("mediaType"), QStringLiteral("series")}});
    QQuickItem* page = nullptr;
    UiHarness::waitFor([&] { return (page = h.findVisible(QStringLiteral("playerScreen"))) != nullptr; });
    auto* s = page ? page->property("screenState").value<PlayerScreenState*>() : nullptr;
    if (!s || !UiHarness::waitFor([&] { return s->isPlaying() && s->position() > 1000; }, 30000))
        return nullptr;
    h.stackSettled();
    return s;
}

// One window of playback; with `sweep` the pointer crosses the bar every 2 s, one step a frame.
Window measure(UiHarness& h, PlayerScreenState* s, bool sweep) {
    auto* surface = qobject_cast<VideoSurface*>(h.findVisible(QStringLiteral("playerSurface")));
    QQuickItem* bar = h.findVisible(QStringLiteral("playerSeekBar"));
    if (!surface || !bar)
        return {};
    const double left = bar->property("trackLeft").toDouble();
    const double width = bar->property("trackWidth").toDouble();
    const int y = int(bar->mapToScene(QPointF(0, bar->height() / 2)).y());
    h.moveMouse({640, 300});  // the controls stay shown, the pointer off the bar
    QTimer mover;
    int step = 0;
    constexpr int kStepsPerCrossing = 50;  // 40 ms apart: 2 s a crossing
    QObject::connect(&mover, &QTimer::timeout, [&] {
        const int k = step++ % (2 * kStepsPerCrossing);
        const double fraction = k < kStepsPerCrossing ? double(k) / kStepsPerCrossing
                                                      : double(2 * kStepsPerCrossing - k) / kStepsPerCrossing;
        h.moveMouse({int(bar->mapToScene(QPointF(left + fraction * width, 0)).x()), y});
    });
    const int picturesBefore = s->previewer()->picturesTaken();
    const qint64 startPosition = s->position();
    const int startFrames = surface->renderedFrameCount();
    const double startCpu = cpuSeconds();
    if (sweep)
        mover.start(40);
    QTest::qWait(kWindowMs);
    mover.stop();
    const double played = double(s->position() - startPosition) / 1000.0;
    Window w;
    if (played > 1) {
        w.cpuPerSecond = (cpuSeconds() - startCpu) / played;
        w.framesPerSecond = (surface->renderedFrameCount() - startFrames) / played;
    }
    w.pictures = s->previewer()->picturesTaken() - picturesBefore;
    h.moveMouse({640, 300});
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    KavroApp::prepareGraphics();
    QGuiApplication app(argc, argv);
    qputenv("KAVRO_TEST_RUN", "1");
    DevServerProcess server;
    if (!server.start()) {
        std::printf("bench_seek_preview: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    ScreenFixture f;
    f.pointAt(server.baseUrlString());
    ScreenFixture::await(f.api().saveToken(server.demoToken(DevServerProcess::DemoUser::Vip)));
    PlayerScreenState::setPlayerOptions({QStringLiteral("null"), true});
    PlayerScreenState::setHideControlsDelay(std::chrono::minutes(10));
    UiHarness h({1280, 720});
    h.loadApp();

    std::vector<double> stillCpu, sweepCpu, stillFps, sweepFps;
    for (int round = 0; round < kRounds; ++round) {
        PlayerScreenState* s = pushPage(h, f);
        if (!s) {
            std::printf("bench_seek_preview: the page did not play\n");
            return 1;
        }
        // Alternate which comes first, so neither always gets the stream's start.
        Window still, swept;
        if (round % 2 == 0) {
            still = measure(h, s, false);
            swept = measure(h, s, true);
        } else {
            swept = measure(h, s, true);
            still = measure(h, s, false);
        }
        std::printf("round %d: still %.3f s CPU/s %.1f frames/s | sweep %.3f s CPU/s %.1f frames/s, %d pictures\n",
                    round + 1, still.cpuPerSecond, still.framesPerSecond, swept.cpuPerSecond, swept.framesPerSecond,
                    swept.pictures);
        stillCpu.push_back(still.cpuPerSecond);
        sweepCpu.push_back(swept.cpuPerSecond);
        stillFps.push_back(still.framesPerSecond);
        sweepFps.push_back(swept.framesPerSecond);
        const int depth = Navigator::instance()->depth();
        Navigator::instance()->pop();
        UiHarness::waitFor([&] { return Navigator::instance()->depth() == depth - 1 && !h.find(QStringLiteral("playerScreen")); },
                           10000);
    }
    const double a = median(sweepCpu), b = median(stillCpu);
    std::printf("medians of %d rounds: sweep %.3f s CPU per played s (%.1f frames/s), still %.3f (%.1f frames/s); "
                "CPU ratio %.2fx\n",
                kRounds, a, median(sweepFps), b, median(stillFps), b > 0 ? a / b : 0);
    return 0;
}
