/*
 * A timer on the interface thread polls for a visible window and the caller's condition, then
 * hands over to a one-shot frame handler that ends the event loop. install() needs the application
 * object to exist, and nothing happens until its event loop runs. The item helpers walk the visual
 * tree from a given root, and the memory report sums the process's own /proc files. install() uses
 * neither of these itself, so they are there for its callers.
 */
#pragma once
// Shared by the start-up benchmark's two programs (the app and the bare window): watches the
// first top-level Qt Quick window until `ready` holds, waits for that frame to reach the screen,
// prints "ready" on standard output, runs `after` (may be empty) and quits.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace startupprobe {

inline QQuickWindow* firstQuickWindow() {
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* quick = qobject_cast<QQuickWindow*>(w); quick && quick->isVisible())
            return quick;
    return nullptr;
}

// Depth-first, items of repeaters and views included.
inline void forEachItem(QQuickItem* item, const std::function<void(QQuickItem*)>& visit) {
    if (!item)
        return;
    visit(item);
    // childItems() returns a list of its own, so a visit that adds or removes siblings does not
    // disturb this loop.
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        forEachItem(child, visit);
}

// The walk cannot stop early: it covers the whole tree, and `!found` keeps the first match, a
// parent before its children. A null root gives null.
inline QQuickItem* findItem(QQuickItem* root, const QString& name) {
    QQuickItem* found = nullptr;
    forEachItem(root, [&](QQuickItem* i) {
        if (!found && i->objectName() == name)
            found = i;
    });
    return found;
}

// Shown: visible, no transparent ancestor, and some of it inside the window.
inline bool onScreen(QQuickItem* item, QQuickWindow* window) {
    if (!item->isVisible())
        return false;
    // opacity() is the item's own value, not multiplied by its parents', so each ancestor has to
    // be asked; isVisible() already accounts for them.
    for (QQuickItem* i = item; i; i = i->parentItem())
        if (i->opacity() <= 0)
            return false;
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return r.width() > 0 && r.height() > 0 && r.intersects(QRectF(0, 0, window->width(), window->height()));
}

inline double megabytes(qint64 kb) { return double(kb) / 1024.0; }

// VmRSS and VmHWM, then resident memory by mapping: anonymous, the heap, and the largest files.
inline void printMemory(const char* when) {
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                rss = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').value(0).toLongLong();
        }
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    QHash<QString, qint64> byName;
    if (smaps.open(QIODevice::ReadOnly)) {
        QString current;
        static const QRegularExpression header(QStringLiteral("^[0-9a-f]+-[0-9a-f]+ "));
        for (const QByteArray& raw : smaps.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw);
            if (header.match(line).hasMatch()) {
                // Five fixed fields come before the optional name, so six or more parts mean a
                // named mapping. A line ending in "/usr/lib/libfoo.so" is counted as libfoo.so,
                // while "[heap]" stays as it is.
                const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
                current = parts.size() >= 6 ? parts.mid(5).join(u' ') : QStringLiteral("[anonymous]");
                if (current.startsWith(u'/'))
                    current = current.section(u'/', -1);
            } else if (line.startsWith(QStringLiteral("Rss:"))) {
                // Added up, since one library usually has several mappings; files of the same name
                // in different folders share an entry too.
                byName[current] += line.mid(4).trimmed().split(u' ').value(0).toLongLong();
            }
        }
    }
    // The size comes first in the pair so that std::greater puts the largest first.
    QList<std::pair<qint64, QString>> sorted;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::printf("memory %s: resident %.1f MB (peak %.1f MB)\n", when, megabytes(rss), megabytes(peak));
    std::printf("  largest parts:");
    for (int i = 0; i < std::min<int>(10, int(sorted.size())); ++i)
        std::printf("%s %s %.1f MB", i ? "," : "", qPrintable(sorted[i].second), megabytes(sorted[i].first));
    std::printf("\n");
    std::fflush(stdout);
}

inline void install(std::function<bool(QQuickWindow*)> ready, std::function<void(QQuickWindow*)> after = {}) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, ready = std::move(ready), after = std::move(after)] {
        // Kept across polls to show what the probe itself costs the interface thread: 40 polls of
        // 50,000 ns each print as 2.0 ms.
        static qint64 spent = 0;
        static int polls = 0;
        QElapsedTimer t; t.start();
        QQuickWindow* window = firstQuickWindow();
        const bool isReady = window && ready(window);
        spent += t.nsecsElapsed(); ++polls;
        if (isReady && qEnvironmentVariableIsSet("BENCH_TRACE"))
            std::fprintf(stderr, "probe: %d polls, %.1f ms\n", polls, spent / 1e6);
        if (!isReady)
            return;
        poll->stop();
        // The frame that shows the ready state, not the one before it.
        auto* once = new QObject(window);
        // Queued, so the handler runs on the window's thread even when a render thread emits the
        // signal. Deleting `once` ends the connection, so later frames cannot print "ready" again.
        QObject::connect(window, &QQuickWindow::frameSwapped, once, [once, window, after] {
            delete once;
            std::printf("ready\n");
            std::fflush(stdout);
            if (after)
                after(window);
            QCoreApplication::quit();
        }, Qt::QueuedConnection);
        // Asks for a frame, as a scene with nothing left to change might never swap another one.
        window->update();
    });
    poll->start();
}

}  // namespace startupprobe
