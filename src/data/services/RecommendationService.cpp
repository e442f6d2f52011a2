/*
 * Ranks candidate titles by how well their genres and type match what the profile has saved and
 * watched. getRecommendations narrows the candidates for a kids profile, loads both lists and
 * hands them to recommend, which works only on its arguments. There the two lists are first turned
 * into weights per genre and per type, then the candidates absent from both lists are scored and
 * sorted. Places still open are filled in catalog order.
 */
#include "RecommendationService.h"

#include "ProfileService.h"
#include "WatchHistoryService.h"
#include "WatchlistService.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kavro {

namespace {

constexpr double kWatchlistKind = 2.5;
constexpr double kWatchlistGenre = 3.0;
constexpr double kWatchedKind = 1.5;
constexpr double kWatchedGenre = 2.5;
constexpr double kSampledKind = 1.5;
constexpr double kSampledGenre = 1.2;
constexpr double kWatchedShare = 0.3;
constexpr double kKindWeight = 0.8;
constexpr double kRatingWeight = 0.4;
constexpr double kRetainScore = 2.0;

double ratingOf(const MediaItem& item) {
    if (!item.rating)
        return 0;
    bool ok = false;
    const double value = item.rating->trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0;
}

// Learning and lookup must both use this key, or " Drama" and "drama" would count as different
// genres.
QString genreKey(const QString& genre) { return genre.trimmed().toLower(); }

}  // namespace

RecommendationService::RecommendationService(WatchlistService& watchlist, WatchHistoryService& history,
                                             ProfileService& profiles, QObject* parent)
    : QObject(parent), m_watchlist(watchlist), m_history(history), m_profiles(profiles) {}

RecommendationService& RecommendationService::instance() {
    static RecommendationService* service = new RecommendationService(
        WatchlistService::instance(), WatchHistoryService::instance(), ProfileService::instance());
    return *service;
}

QCoro::Task<RecommendationResult> RecommendationService::getRecommendations(QList<MediaItem> candidates) {
    const bool kidsOnly = m_profiles.isKidsActive();
    if (kidsOnly)
        candidates.removeIf([](const MediaItem& m) { return !m.isAnimated(); });
    // Nothing left to rank, so neither list is loaded.
    if (candidates.isEmpty())
        co_return RecommendationResult{};
    const QList<MediaItem> watchlist = co_await m_watchlist.getWatchlist();
    const QList<WatchHistoryItem> history = co_await m_history.getAll();
    // Passes false because the kids filter has already been applied above.
    co_return recommend(candidates, watchlist, history, false);
}

RecommendationResult RecommendationService::recommend(const QList<MediaItem>& input, const QList<MediaItem>& watchlist,
                                                      const QList<WatchHistoryItem>& history, bool kidsOnly) {
    QList<MediaItem> candidates = input;
    if (kidsOnly)
        candidates.removeIf([](const MediaItem& m) { return !m.isAnimated(); });
    RecommendationResult result;
    if (candidates.isEmpty())
        return result;

    QSet<QString> excluded;
    for (const auto& h : history)
        if (!h.mediaId.isEmpty())
            excluded.insert(h.mediaId);
    for (const auto& w : watchlist)
        excluded.insert(w.id);

    QHash<QString, double> genreAffinity;
    QHash<QString, double> kindAffinity;
    // Weights add up over entries: two watchlist titles tagged "Drama" give the key "drama" 6.0.
    // Types are compared exactly as written.
    auto learn = [&](const QString& type, const QStringList& genres, double kind, double genre) {
        kindAffinity[type] += kind;
        for (const QString& g : genres) {
            const QString key = genreKey(g);
            if (!key.isEmpty())
                genreAffinity[key] += genre;
        }
    };
    for (const auto& w : watchlist)
        learn(w.type, w.genres, kWatchlistKind, kWatchlistGenre);
    for (const auto& h : history) {
        // The duration test comes first so that a zero duration never divides; such an entry
        // counts as sampled.
        const bool watched = h.durationMillis > 0 &&
                             std::clamp(double(h.positionMillis) / double(h.durationMillis), 0.0, 1.0) >= kWatchedShare;
        learn(h.type, h.genres, watched ? kWatchedKind : kSampledKind, watched ? kWatchedGenre : kSampledGenre);
    }

    // Each entry adds a type weight, so both tables are empty only when both lists are, and there
    // is nothing to exclude here.
    if (genreAffinity.isEmpty() && kindAffinity.isEmpty()) {
        // Cold start: best rated first.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [](const MediaItem& a, const MediaItem& b) { return ratingOf(a) > ratingOf(b); });
        result.items = candidates.mid(0, kMaxItems);
        return result;
    }

    struct Scored {
        qsizetype index;
        double score;
    };
    std::vector<Scored> retained;
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const MediaItem& c = candidates.at(i);
        if (excluded.contains(c.id))
            continue;
        // With one watchlist film tagged drama and comedy, a film with both genres and a rating of
        // 7 scores 3 + 3 + 0.8 * 2.5 + 0.4 * 7 = 10.8.
        double score = 0;
        bool sharesGenre = false;
        for (const QString& g : c.genres) {
            const auto it = genreAffinity.constFind(genreKey(g));
            if (it != genreAffinity.constEnd()) {
                score += *it;
                sharesGenre = true;
            }
        }
        if (const auto it = kindAffinity.constFind(c.type); it != kindAffinity.constEnd())
            score += kKindWeight * *it;
        score += kRatingWeight * ratingOf(c);
        if (sharesGenre || score > kRetainScore)
            retained.push_back({i, score});
    }
    // Equal scores keep their catalog order because the sort is stable.
    std::stable_sort(retained.begin(), retained.end(), [](const Scored& a, const Scored& b) { return a.score > b.score; });

    QList<qsizetype> chosen;
    QSet<qsizetype> taken;
    for (const auto& s : retained) {
        if (chosen.size() >= kMaxItems)
            break;
        chosen.append(s.index);
        taken.insert(s.index);
    }
    // Filling, in catalog order.
    for (qsizetype i = 0; i < candidates.size() && chosen.size() < kMaxItems; ++i) {
        const MediaItem& c = candidates.at(i);
        // Titles that missed the threshold may enter here, but excluded ones may not, so the
        // result can hold fewer than kMaxItems.
        if (excluded.contains(c.id) || taken.contains(i))
            continue;
        chosen.append(i);
        taken.insert(i);
    }
    for (qsizetype i : chosen)
        result.items.append(candidates.at(i));
    return result;
}

}  // namespace kavro
