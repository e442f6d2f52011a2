// The app exactly as `kavro` starts it, plus a probe: prints "ready" once the home page is
// interactive (not loading, top bar shown, every picture of the page body that is on screen
// drawn). With BENCH_SCROLL=1 it then scrolls every shelf end to end and back, waits for the
// pictures, and prints its memory and what it is made of. Run by bench_startup.
#include "StartupProbe.h"

#include "app/Startup.h"
#include "data/services/ImageLoaderService.h"
#include "platform/IdleMemoryTrim.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickView>

#include <QtQml/qqmlextensionplugin.h>
Q_IMPORT_QML_PLUGIN(KavroPlugin)

#include <algorithm>

namespace {

using namespace startupprobe;
using kavro::ImageLoaderService;

QQuickItem* homeOf(QQuickWindow* window) {
    auto* view = qobject_cast<QQuickView*>(window);
    return view && view->rootObject() ? findItem(view->rootObject(), QStringLiteral("homeScreen")) : nullptr;
}

// With BENCH_TRACE=1, when each step of the start-up was first seen (ms since the application
// object was made), on standard error.
void trace(int step, const char* what) {
    static QElapsedTimer clock;
    static int seen = -1;
    static const bool on = qEnvironmentVariableIntValue("BENCH_TRACE") >= 1;
    if (!clock.isValid())
        clock.start();
    if (!on || step <= seen)
        return;
    seen = step;
    std::fprintf(stderr, "startup %6lld ms: %s\n", static_cast<long long>(clock.elapsed()), what);
}

// With BENCH_TRACE=1: how many items the window holds, by type, the most common first.
void census(QQuickWindow* window) {
    static bool done = false;
    if (done || qEnvironmentVariableIntValue("BENCH_TRACE") != 1)
        return;
    done = true;
    QHash<QByteArray, int> byType;
    int total = 0, visible = 0;
    // BENCH_CENSUS=<objectName>: only what that item holds (a card: shelfCard0).
    const QString only = qEnvironmentVariable("BENCH_CENSUS");
    QQuickItem* root = only.isEmpty() ? window->contentItem() : findItem(window->contentItem(), only);
    forEachItem(root, [&](QQuickItem* item) {
        ++total;
        visible += item->isVisible() ? 1 : 0;
        QByteArray name = item->metaObject()->className();
        if (const qsizetype qml = name.indexOf("_QML"); qml > 0)
            name.truncate(qml);
        byType[name] += 1;
    });
    if (qEnvironmentVariableIsSet("BENCH_TREE")) {
        std::function<void(QQuickItem*, int)> dump = [&](QQuickItem* item, int depth) {
            std::fprintf(stderr, "%*s%s %s%s\n", depth * 2, "", item->metaObject()->className(),
                         qPrintable(item->objectName()), item->isVisible() ? "" : " (hidden)");
            for (QQuickItem* child : item->childItems())
                dump(child, depth + 1);
        };
        dump(root, 0);
    }
    QList<std::pair<int, QByteArray>> sorted;
    for (auto it = byType.cbegin(); it != byType.cend(); ++it)
        sorted.append({it.value(), it.key()});
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::fprintf(stderr, "items: %d (%d visible);", total, visible);
    for (int i = 0; i < std::min<int>(25, int(sorted.size())); ++i)
        std::fprintf(stderr, " %s %d", sorted[i].second.constData(), sorted[i].first);
    std::fprintf(stderr, "\n");
}

bool homeReady(QQuickWindow* window) {
    trace(0, "window shown");
    QQuickItem* home = homeOf(window);
    auto* state = home ? home->property("screenState").value<QObject*>() : nullptr;
    if (!state)
        return false;
    trace(1, "home page made");
    if (state->property("isLoading").toBool())
        return false;
    trace(2, "home loaded");
    QQuickItem* bar = findItem(home, QStringLiteral("homeTopBar"));
    QQuickItem* body = findItem(home, QStringLiteral("homeBody"));
    if (!bar || !onScreen(bar, window) || !body || !onScreen(body, window))
        return false;
    trace(3, "bars and body shown");
    int shown = 0;
    bool all = true;
    forEachItem(body, [&](QQuickItem* item) {
        const QVariant picture = item->property("pictureShown");
        if (!picture.isValid() || !onScreen(item, window))
            return;
        ++shown;
        all = all && picture.toBool();
    });
    if (qEnvironmentVariableIntValue("BENCH_TRACE") == 2) {
        int drawn = 0;
        forEachItem(body, [&](QQuickItem* item) {
            if (item->property("pictureShown").toBool() && onScreen(item, window))
                ++drawn;
        });
        ImageLoaderService* loader = ImageLoaderService::instance();
        std::fprintf(stderr, "  %d of %d drawn, downloads %d, queued %d\n", drawn, shown, loader->activeDownloads(),
                     loader->queuedCount());
    }
    if (shown > 0 && all) {
        trace(4, "pictures on screen drawn");
        census(window);
    }
    return shown > 0 && all;
}

void nextFrame(QQuickWindow* window) {
    QEventLoop loop;
    QObject::connect(window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
    QTimer::singleShot(250, &loop, &QEventLoop::quit);
    window->update();
    loop.exec();
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Moves `flickable`'s `property` to `to` in steps of `step`, one frame each.
void glide(QQuickWindow* window, QQuickItem* flickable, const char* property, qreal to, qreal step) {
    qreal at = flickable->property(property).toReal();
    while (std::abs(to - at) > 0.5) {
        at += std::clamp(to - at, -step, step);
        flickable->setProperty(property, at);
        nextFrame(window);
    }
}

void scrollEveryShelf(QQuickWindow* window) {
    QQuickItem* home = homeOf(window);
    QQuickItem* column = findItem(home, QStringLiteral("homeContent"));
    if (!column)
        return;
    const QStringList shelves = {"homeContinueShelf", "homeForYouShelf", "homeTop10Shelf",
                                 "homeMoviesShelf", "homeSeriesShelf", "homeAnimeShelf"};
    for (const QString& name : shelves) {
        QQuickItem* shelf = findItem(home, name);
        if (!shelf || !shelf->isVisible() || shelf->height() <= 0)
            continue;
        auto* content = column->property("contentItem").value<QQuickItem*>();
        const qreal most = std::max<qreal>(0, column->property("contentHeight").toReal() - column->height());
        glide(window, column, "contentY", std::clamp<qreal>(shelf->mapToItem(content, QPointF()).y() - 120, 0, most), 80);
        QQuickItem* row = nullptr;
        forEachItem(shelf, [&](QQuickItem* i) {
            if (!row && i->inherits("QQuickFlickable") &&
                i->property("contentWidth").toReal() > i->width() + 1)
                row = i;
        });
        if (!row)
            continue;
        const qreal end = row->property("contentWidth").toReal() - row->width() +
                          row->property("originX").toReal();
        glide(window, row, "contentX", end, 120);
        glide(window, row, "contentX", row->property("originX").toReal(), 120);
    }
    glide(window, column, "contentY", 0, 80);
    // Let the last downloads land and the scene settle.
    for (int i = 0; i < 200; ++i) {
        bool loading = false;
        forEachItem(home, [&](QQuickItem* item) { loading = loading || item->property("isLoading").toBool(); });
        if (!loading && ImageLoaderService::instance()->activeDownloads() == 0)
            break;
        wait(100);
    }
    wait(500);
}

// The picture loader's share, after the general figures.
void printPictureMemory() {
    qint64 encoded = 0;
    ImageLoaderService* loader = ImageLoaderService::instance();
    for (const QString& url : loader->memoryCacheUrls())
        encoded += loader->memoryContains(url) ? loader->getFromMemory(url).size() : 0;
    std::printf("  picture loader: %d pictures kept encoded, %.1f MB\n", loader->memoryCacheCount(),
                double(encoded) / 1048576.0);
    std::fflush(stdout);
}

void installProbe() {
    trace(-1, "application made");
    const bool scroll = qEnvironmentVariableIntValue("BENCH_SCROLL") == 1;
    startupprobe::install(homeReady, [scroll](QQuickWindow* window) {
        if (!scroll)
            return;
        printMemory("when interactive");
        scrollEveryShelf(window);
        printMemory("after scrolling every shelf");
        printPictureMemory();
        // What a user sees a moment later, the window idle (the heap's free pages handed back).
        wait(int(kavro::IdleMemoryTrim::kDefaultQuiet.count()) + 1000);
        printMemory("at rest after scrolling");
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)

int main(int argc, char** argv) { return kavro::runKavro(argc, argv); }
