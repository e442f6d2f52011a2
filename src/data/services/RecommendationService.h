#pragma once

#include "data/models/MediaItem.h"
#include "data/models/WatchHistoryItem.h"

#include <QList>
#include <QObject>

#include <QCoroTask>

namespace kavro {

class ProfileService;
class WatchHistoryService;
class WatchlistService;

struct RecommendationResult {
    Q_GADGET
    Q_PROPERTY(QList<kavro::MediaItem> items MEMBER items CONSTANT)
public:
    QList<MediaItem> items;  // at most 15, best first
};

// "Para Ti": scores catalog titles against the active profile's watch list and history.
class RecommendationService : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxItems = 15;

    RecommendationService(WatchlistService& watchlist, WatchHistoryService& history, ProfileService& profiles,
                          QObject* parent = nullptr);
    static RecommendationService& instance();

    QCoro::Task<RecommendationResult> getRecommendations(QList<MediaItem> candidates);

    // The computation itself, on lists already loaded (pure; used by the benchmark too).
    static RecommendationResult recommend(const QList<MediaItem>& candidates, const QList<MediaItem>& watchlist,
                                          const QList<WatchHistoryItem>& history, bool kidsOnly);

private:
    WatchlistService& m_watchlist;
    WatchHistoryService& m_history;
    ProfileService& m_profiles;
};

}  // namespace kavro
