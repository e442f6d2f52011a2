#pragma once

// What the poster-grid benchmarks share: peak memory, scrolling a grid one screen at a time
// until every picture on the screen shows, and running each variant in a process of its own
// (so each has its own peak memory).

#include "DevServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <functional>

namespace gridbench {

inline qint64 statusKb(const char* field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// BENCH_TRACE=1: what the process holds now (smaps_rollup: anonymous against file-backed
// pages), on standard error; BENCH_SMAPS=<file>: every mapping, for comparing two runs.
inline void traceMemory(const char* when) {
    if (!qEnvironmentVariableIsSet("BENCH_TRACE") && !qEnvironmentVariableIsSet("BENCH_SMAPS"))
        return;
    QFile rollup(QStringLiteral("/proc/self/smaps_rollup"));
    if (qEnvironmentVariableIsSet("BENCH_TRACE") && rollup.open(QIODevice::ReadOnly))
        QTextStream(stderr) << "memory " << when << ":\n" << rollup.readAll();
    QFile maps(QStringLiteral("/proc/self/smaps"));
    QFile out(qEnvironmentVariable("BENCH_SMAPS"));
    if (!out.fileName().isEmpty() && maps.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly))
        out.write(maps.readAll());
}

// A cell of the grid: its model index, whether its picture shows (or failed), and when it
// showed it (at creation: before any frame could draw it).
struct Cell {
    QQuickItem* item = nullptr;
    int index = -1;
    bool shown = false;
    bool failed = false;
    bool shownAtCreation = false;
    bool placeholderSeen = false;
};

struct ScrollResult {
    qint64 ms = 0;
    // From each scroll to the frame that shows it: what the interface thread did in between
    // (making the cells, and whatever they do at once) is a frame the user waits for.
    QList<double> stepFrameMs;
    int cells = 0;
    int firstFrame = 0;
    int withoutPlaceholder = 0;
    int failed = 0;
    bool complete = true;
};

struct Grid {
    QQuickItem* view = nullptr;  // the Flickable
    // The cells that exist now, with y in the view's content coordinates.
    std::function<QList<Cell>()> cells;
    // At the end: waits until a further page asked for is in; false when the grid never grows.
    std::function<bool()> waitForMore = [] { return false; };
};

// Scrolls the grid one screen at a time (forward or back) and waits on each screen until every
// cell on it shows its picture. At the end of a grid that grows, it waits for the next page and
// goes on.
inline ScrollResult scroll(QQuickView& window, const Grid& grid, bool backwards) {
    ScrollResult r;
    QQuickItem* view = grid.view;
    auto maxY = [view] {
        return view->property("originY").toReal() +
               std::max<qreal>(0, view->property("contentHeight").toReal() - view->height());
    };
    QList<qreal> stops;
    for (qreal y = view->property("originY").toReal(); y < maxY(); y += view->height())
        stops << y;
    stops << maxY();
    if (backwards)
        std::reverse(stops.begin(), stops.end());
    int frames = 0;
    QElapsedTimer step;
    // BENCH_TRACE=1: when each screen was complete and each further page in, to see where the
    // time goes.
    const bool trace = qEnvironmentVariableIsSet("BENCH_TRACE");
    const QMetaObject::Connection swapped =
        QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&frames, &step, &r] {
            ++frames;
            if (step.isValid()) {
                r.stepFrameMs << step.nsecsElapsed() / 1e6;
                step.invalidate();
            }
        });
    QSet<int> counted;  // by model index: a destroyed delegate's address may come back
    if (trace)
        qWarning() << "resident before the scroll" << statusKb("VmRSS:") / 1024.0 << "MB";
    QElapsedTimer timer;
    timer.start();
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const qreal y = stops[i];
        // A screen visited again (after a new page) is no scroll: no scroll-to-frame figure.
        if (view->property("contentY").toReal() != y)
            step.start();
        else
            step.invalidate();
        view->setProperty("contentY", y);
        view->ensurePolished();
        QList<Cell> visible;
        const bool done = QTest::qWaitFor([&] {
            visible.clear();
            for (const Cell& c : grid.cells()) {
                const qreal top = c.item->mapToItem(view->property("contentItem").value<QQuickItem*>(), {0, 0}).y();
                if (top + c.item->height() > y && top < y + view->height())
                    visible << c;
            }
            return !visible.isEmpty() &&
                   std::all_of(visible.begin(), visible.end(), [](const Cell& c) { return c.shown || c.failed; });
        }, 20000);
        r.complete = r.complete && done;
        if (trace)
            qWarning() << "screen" << i << "at" << y << "shown after" << timer.elapsed() << "ms, resident"
                       << statusKb("VmRSS:") / 1024.0 << "MB";
        // The page is drawn once before the next scroll, as a user would see it. This also gives
        // the event loop its turn: without it, a page whose cells are all ready when made never
        // runs the loop, so the cells scrolled away are never actually deleted (deleteLater).
        const int before = frames;
        window.update();
        QTest::qWaitFor([&] { return frames > before; }, 2000);
        for (const Cell& c : visible) {
            if (counted.contains(c.index))
                continue;
            counted << c.index;
            ++r.cells;
            r.failed += c.failed ? 1 : 0;
            r.firstFrame += c.shownAtCreation ? 1 : 0;
            r.withoutPlaceholder += c.placeholderSeen ? 0 : 1;
        }
        // At the end of a grid that grows: once the page asked for is in, go on through it.
        if (!backwards && i == stops.size() - 1 && grid.waitForMore()) {
            if (trace)
                qWarning() << "next page in after" << timer.elapsed() << "ms";
            view->ensurePolished();
            // This screen again first: the new page's first cards may lie on it, below what was
            // there, and the next screen starts under them.
            for (qreal next = y; next < maxY(); next += view->height())
                stops << next;
            if (maxY() > stops.last() + 0.5)
                stops << maxY();
        }
    }
    r.ms = timer.elapsed();
    if (trace)
        qWarning() << "frames drawn" << frames;
    QObject::disconnect(swapped);
    window.update();
    return r;
}

// The reference: a plain GridView of Images with sourceSize, `leftMargin` from its left edge.
inline QByteArray plainGridQml(qreal leftMargin, qreal cellWidth, qreal cellHeight, qreal picWidth, qreal picHeight) {
    return QStringLiteral(R"(
import QtQuick
GridView {
    property var urls: []
    leftMargin: %1
    cellWidth: %2; cellHeight: %3
    interactive: false
    model: urls
    delegate: Image {
        objectName: "cell"
        property int cellIndex: index
        property bool shown: status === Image.Ready
        property bool failed: status === Image.Error
        property bool shownAtCreation: false
        Component.onCompleted: shownAtCreation = status === Image.Ready
        width: %4; height: %5
        source: modelData
        sourceSize: Qt.size(%4, %5)
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
    }
}
)")
        .arg(leftMargin)
        .arg(cellWidth)
        .arg(cellHeight)
        .arg(picWidth)
        .arg(picHeight)
        .toUtf8();
}

// `count` poster URLs of the demo service. It has fewer posters than that: each one comes back
// under a query of its own, which makes it a distinct picture for every cache (and the same work
// to fetch and decode).
inline QStringList posterUrls(const QString& base, int count) {
    const QStringList files = QDir(DevServerProcess::mediaDir() + QStringLiteral("/posters"))
                                  .entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.webp")},
                                             QDir::Files, QDir::Name);
    QStringList urls;
    for (int i = 0; i < count && !files.isEmpty(); ++i)
        urls << QStringLiteral("%1/media/posters/%2?n=%3").arg(base, files[i % files.size()]).arg(i);
    return urls;
}

// The cells below `root`: items for which `cellOf` gives one (index >= 0); the walk does not go
// below a cell.
inline QList<Cell> cellsBelow(QQuickItem* root, const std::function<Cell(QQuickItem*)>& cellOf) {
    QList<Cell> out;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            const Cell cell = cellOf(child);
            if (cell.index >= 0)
                out.append(cell);
            else
                walk(child);
        }
    };
    walk(root);
    return out;
}

// A delegate of plainGridQml().
inline Cell plainCell(QQuickItem* item) {
    if (item->objectName() != u"cell")
        return {};
    return {item, item->property("cellIndex").toInt(), item->property("shown").toBool(),
            item->property("failed").toBool(), item->property("shownAtCreation").toBool(),
            item->property("placeholderSeen").toBool()};
}

inline QJsonObject toJson(const ScrollResult& r) {
    QList<double> steps = r.stepFrameMs;
    std::sort(steps.begin(), steps.end());
    return {{QStringLiteral("ms"), r.ms}, {QStringLiteral("cells"), r.cells},
            {QStringLiteral("stepFrameMedianMs"), steps.isEmpty() ? 0.0 : steps[steps.size() / 2]},
            {QStringLiteral("stepFrameMaxMs"), steps.isEmpty() ? 0.0 : steps.last()},
            {QStringLiteral("firstFrame"), r.firstFrame}, {QStringLiteral("withoutPlaceholder"), r.withoutPlaceholder},
            {QStringLiteral("failed"), r.failed},
            {QStringLiteral("complete"), r.complete}};
}

// Runs this program again with `arguments` and reads the JSON object it prints last.
inline QJsonObject runChild(const QString& name, const QStringList& arguments, const QString& tmpdir) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmpdir);  // where the loader keeps its disk cache
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(600000);
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QJsonObject result = QJsonDocument::fromJson(lines.value(lines.size() - 1)).object();
    if (result.isEmpty())
        QTextStream(stderr) << name << ": " << arguments.join(' ') << " failed: " << child.readAllStandardError() << Qt::endl;
    return result;
}

}  // namespace gridbench
