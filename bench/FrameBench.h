#pragma once

// What the frame-time benchmarks share: the window set-up, their options, the timing of frames
// while a page scrolls, the alternating rounds and the table they print.

#include "app/KavroApp.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHash>
#include <QQuickView>
#include <QSurfaceFormat>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace framebench {

struct Run {
    double msPerFrame = 0;
    int frames = 0;
};

struct Options {
    int frames = 600;
    int rounds = 3;
    QString shots;  // where to save each page's last frame of the first round (none when empty)
};

// Before the application object: the app's graphics, and no vsync, so a frame takes as long
// as its work.
inline void prepareGraphics() {
    kavro::KavroApp::prepareGraphics();
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
}

inline Options parseOptions(const QGuiApplication& app) {
    QCommandLineParser parser;
    parser.addOption({QStringLiteral("frames"), QStringLiteral("frames per round (600)"), QStringLiteral("n"), QStringLiteral("600")});
    parser.addOption({QStringLiteral("rounds"), QStringLiteral("rounds per page (3)"), QStringLiteral("n"), QStringLiteral("3")});
    parser.addOption({QStringLiteral("shots"), QStringLiteral("save each page's last frame of the first round here"), QStringLiteral("dir")});
    parser.addHelpOption();
    parser.process(app);
    return {parser.value(QStringLiteral("frames")).toInt(), parser.value(QStringLiteral("rounds")).toInt(),
            parser.value(QStringLiteral("shots"))};
}

// Calls `advance` after every frame; after a few frames to settle, times `frames` frames and
// returns the mean time between them.
inline Run timeFrames(QQuickView& view, int frames, const std::function<void()>& advance) {
    int swapped = 0;
    const QMetaObject::Connection c = QObject::connect(&view, &QQuickWindow::frameSwapped, &view, [&] {
        ++swapped;
        advance();
    });
    view.update();
    QTest::qWaitFor([&] { return swapped >= 10; }, 10000);
    const int start = swapped;
    QElapsedTimer timer;
    timer.start();
    QTest::qWaitFor([&] { return swapped - start >= frames; }, 600000);
    Run r;
    r.frames = swapped - start;
    r.msPerFrame = double(timer.nsecsElapsed()) / 1e6 / std::max(1, r.frames);
    QObject::disconnect(c);
    return r;
}

inline double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

// Runs every page once per round, the pages alternating so drift hits them all, and returns
// the milliseconds per frame of each. `shotPrefix`-<page>.png goes to the shots folder.
inline QHash<QString, QList<double>> runRounds(const QStringList& pages, const Options& options, const QString& shotPrefix,
                                               const std::function<Run(const QString& page, const QString& shot)>& run) {
    QHash<QString, QList<double>> ms;
    for (int round = 0; round < options.rounds; ++round)
        for (const QString& page : pages) {
            const QString shot = round == 0 && !options.shots.isEmpty()
                                     ? QStringLiteral("%1/%2-%3.png").arg(options.shots, shotPrefix, page)
                                     : QString();
            ms[page] << run(page, shot).msPerFrame;
        }
    return ms;
}

// One line per page: the median, every round, and the ratio to the first page (the reference).
inline void printTable(QTextStream& out, const QStringList& pages, const QHash<QString, QList<double>>& ms) {
    int width = 0;
    for (const QString& page : pages)
        width = std::max<int>(width, page.size());
    const double reference = median(ms.value(pages.first()));
    for (const QString& page : pages) {
        const double m = median(ms.value(page));
        QStringList all;
        for (double v : ms.value(page))
            all << QString::number(v, 'f', 2);
        out << QString::asprintf("%-*s %7.2f ms/frame  (%s)", width, qPrintable(page), m, qPrintable(all.join(u' ')));
        if (page != pages.first() && reference > 0)
            out << QString::asprintf("  %.2fx %s", m / reference, qPrintable(pages.first()));
        out << '\n';
    }
}

}  // namespace framebench
