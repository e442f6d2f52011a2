// Local services: a recommendation pass and a history save, each next to a plain parse of the
// same stored JSON measured in the same run.
//   build/bench/bench_services
#include "data/services/PreferencesStore.h"
#include "data/services/RecommendationService.h"
#include "data/services/WatchHistoryService.h"
#include "data/services/WatchlistService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <boost/json.hpp>

#include <algorithm>
#include <functional>
#include <vector>

using namespace kavro;

namespace {

// item and historyItem index these lists with a literal % 16 and % 3, so a list's length and those
// numbers have to change together.
const QStringList kGenres = {"Acción", "Aventura", "Animación", "Comedia", "Crimen", "Documental", "Drama",
                             "Familia", "Fantasía", "Terror", "Misterio", "Romance", "Ciencia Ficción",
                             "Suspense", "Bélica", "Western"};
const QStringList kTypes = {"movie", "series", "anime"};

// Everything derives from i, so each run measures the same data. The two genres never coincide:
// their unreduced indexes differ by 6i + 3, which is odd and so no multiple of 16. For i = 5 they
// are entries 5 and 6 (Documental, Drama), with type anime and rating 4.5.
MediaItem item(int i) {
    MediaItem m;
    m.id = QStringLiteral("m%1").arg(i);
    m.title = QStringLiteral("Título %1").arg(i);
    m.type = kTypes.at(i % 3);
    m.genres = {kGenres.at(i % 16), kGenres.at((i * 7 + 3) % 16)};
    m.rating = QString::number(4 + (i % 50) / 10.0, 'f', 1);
    m.imageUrl = QStringLiteral("http://127.0.0.1:8787/img/p%1.jpg").arg(i);
    return m;
}

// The step of 13 keeps media ids among the candidates main builds: i = 29 gives m377, and those
// run to m1999. mediaId and rawUrl are both unique per i, which the replace step in main relies
// on.
WatchHistoryItem historyItem(int i) {
    WatchHistoryItem h;
    h.mediaId = QStringLiteral("m%1").arg(i * 13);
    h.title = QStringLiteral("Título %1").arg(i);
    h.type = kTypes.at(i % 3);
    h.rawUrl = QStringLiteral("https://t.me/c/100/%1").arg(i);
    h.positionMillis = 600000 + i * 1000;
    h.durationMillis = 2400000;
    h.genres = {kGenres.at(i % 16)};
    return h;
}

// Median of `runs` timings, in microseconds.
double medianMicros(int runs, const std::function<void()>& work) {
    std::vector<double> samples;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        samples.push_back(double(t.nsecsElapsed()) / 1000.0);
    }
    // After sorting, size / 2 is the middle sample: index 25 of 51, or 50 of 101. runs must be at
    // least 1, since an empty vector has no element to return.
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// The UTF-8 conversion is part of the timed work. bytes stays a named local because the
// string_view only points into it while parse reads.
void parsePlain(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    auto v = boost::json::parse(boost::json::string_view(bytes.constData(), size_t(bytes.size())));
    (void)v;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    QList<MediaItem> candidates;
    for (int i = 0; i < 2000; ++i)
        candidates << item(i);
    QList<MediaItem> watchlist;
    for (int i = 0; i < 200; ++i)
        watchlist << item(i * 9);
    QList<WatchHistoryItem> history;
    for (int i = 0; i < 30; ++i)
        history << historyItem(i);
    const QString storedWatchlist = WatchlistService::encodeList(watchlist);
    const QString storedHistory = WatchHistoryService::encodeList(history);

    // Recommendation pass: decoding both stored lists plus scoring, as getRecommendations does.
    const double recommend = medianMicros(51, [&] {
        const auto w = WatchlistService::decodeList(storedWatchlist).value();
        const auto h = WatchHistoryService::decodeList(storedHistory).value();
        auto r = RecommendationService::recommend(candidates, w, h, false);
        Q_ASSERT(r.items.size() == 15);
    });
    // Decoded once, outside the timer, so the next figure holds scoring alone and its gap to the
    // full pass is roughly the decoding.
    const auto decodedWatchlist = WatchlistService::decodeList(storedWatchlist).value();
    const auto decodedHistory = WatchHistoryService::decodeList(storedHistory).value();
    const double scoringOnly = medianMicros(51, [&] {
        auto r = RecommendationService::recommend(candidates, decodedWatchlist, decodedHistory, false);
        Q_ASSERT(r.items.size() == 15);
    });
    const double decodeWatchlist = medianMicros(51, [&] { (void)WatchlistService::decodeList(storedWatchlist); });
    const double decodeHistory = medianMicros(51, [&] { (void)WatchHistoryService::decodeList(storedHistory); });
    // One sample parses both texts, so it compares with the sum of the two decode figures above.
    const double plainParse = medianMicros(51, [&] {
        parsePlain(storedWatchlist);
        parsePlain(storedHistory);
    });
    out << "recommendations: 2000 candidates, 200-title watch list, 30-item history\n";
    out << QStringLiteral("  recommendation pass     %1 ms\n").arg(recommend / 1000.0, 0, 'f', 3);
    out << QStringLiteral("    of which scoring      %1 ms\n").arg(scoringOnly / 1000.0, 0, 'f', 3);
    out << QStringLiteral("    reading the watch list %1 ms, the history %2 ms\n")
               .arg(decodeWatchlist / 1000.0, 0, 'f', 3).arg(decodeHistory / 1000.0, 0, 'f', 3);
    out << QStringLiteral("  plain parse of the lists %1 ms (reference)\n").arg(plainParse / 1000.0, 0, 'f', 3);

    // History save with a full 30-item history through the real preferences file.
    QTemporaryDir dir;
    PreferencesStore store(PreferencesStore::Options{dir.filePath("preferences.json"), false});
    const QString key = WatchHistoryService::storageKey(std::nullopt);
    // Stored before the loop so the first read finds a full list. The loop never writes its result
    // back, so each sample starts from these same 30 items.
    store.writeFileValue(key, storedHistory);
    int n = 0;
    const double ours = medianMicros(101, [&] {
        // Same work saveProgress does inside its serialised update: decode, replace, cap, encode.
        const QString text = store.readFileValue(key).value_or(QString());
        auto items = WatchHistoryService::decodeList(text).value_or(QList<WatchHistoryItem>());
        // The stored items are numbers 0 to 29, so cycling through 40 covers both cases. Number 5
        // replaces an entry: 30 - 1 + 1 = 30. Number 35 is new: the list grows to 31 and the cap
        // drops the last one.
        WatchHistoryItem h = historyItem(n++ % 40);
        // This has to run before the prepend, or the new item would match itself and be removed.
        items.removeIf([&](const WatchHistoryItem& i) { return i.rawUrl == h.rawUrl || i.mediaId == h.mediaId; });
        items.prepend(h);
        if (items.size() > 30)
            items.resize(30);
        const QString encoded = WatchHistoryService::encodeList(items);
        Q_ASSERT(!encoded.isEmpty());
    });
    // Timed apart because the loop above leaves the write out; a whole save costs roughly both
    // figures together.
    const double write = medianMicros(101, [&] { store.writeFileValue(key, storedHistory); });
    const double plain = medianMicros(101, [&] { parsePlain(storedHistory); });
    out << "history save with a full 30-item history\n";
    out << QStringLiteral("  our decode/replace/encode %1 ms\n").arg(ours / 1000.0, 0, 'f', 3);
    out << QStringLiteral("  store's atomic write      %1 ms\n").arg(write / 1000.0, 0, 'f', 3);
    out << QStringLiteral("  plain parse (reference)   %1 ms\n").arg(plain / 1000.0, 0, 'f', 3);
    return 0;
}
