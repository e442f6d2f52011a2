#pragma once

#include "MirroredList.h"
#include "data/models/MediaItem.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace kavro {

class ApiService;
class PreferencesStore;
class ProfileService;

// "Mi Lista" per viewer profile: stored locally first, mirrored to the server in the
// background. Changes of one stored list are serialised so none is lost.
class WatchlistService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kStorageKey = "kavro_watchlist_v1";

    WatchlistService(ApiService& api, PreferencesStore& preferences, ProfileService& profiles,
                     QObject* parent = nullptr);
    static WatchlistService& instance();

    static QString storageKey(const std::optional<QString>& profileId);

    QCoro::Task<QList<MediaItem>> getWatchlist(std::optional<QString> profileId = std::nullopt);
    QCoro::Task<void> addToWatchlist(MediaItem item);
    QCoro::Task<void> removeFromWatchlist(QString id);
    // True when the title is in the list afterwards.
    QCoro::Task<bool> toggleWatchlist(MediaItem item);
    QCoro::Task<bool> isInWatchlist(QString id);
    QCoro::Task<QList<MediaItem>> syncWithServer();

    static std::optional<QList<MediaItem>> decodeList(const std::optional<QString>& stored);
    static QString encodeList(const QList<MediaItem>& items);

Q_SIGNALS:
    // Emitted after a local change or a sync, so open screens can refresh their marks.
    void changed();

private:
    ApiService& _api;
    ProfileService& m_profiles;
    MirroredList<MediaItem> m_list;
};

}  // namespace kavro
