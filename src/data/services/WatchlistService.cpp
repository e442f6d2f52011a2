#include "WatchlistService.h"

#include "ApiService.h"
#include "PreferencesStore.h"
#include "ProfileService.h"
#include "StoredList.h"

namespace kavro {

WatchlistService::WatchlistService(ApiService& api, PreferencesStore& preferences, ProfileService& profiles,
                                   QObject* parent)
    : QObject(parent), _api(api), m_profiles(profiles), m_list(preferences, kStorageKey) {}

WatchlistService& WatchlistService::instance() {
    static WatchlistService* service =
        new WatchlistService(ApiService::instance(), PreferencesStore::instance(), ProfileService::instance());
    return *service;
}

QString WatchlistService::storageKey(const std::optional<QString>& profileId) {
    return storedlist::key(kStorageKey, profileId);
}

std::optional<QList<MediaItem>> WatchlistService::decodeList(const std::optional<QString>& stored) {
    return storedlist::decode<MediaItem>(stored);
}

QString WatchlistService::encodeList(const QList<MediaItem>& items) { return storedlist::encode(items); }

QCoro::Task<QList<MediaItem>> WatchlistService::getWatchlist(std::optional<QString> profileId) {
    co_return co_await m_list.read(profileId ? profileId : m_profiles.activeProfileId());
}

QCoro::Task<void> WatchlistService::addToWatchlist(MediaItem item) {
    const std::optional<MediaItem> added = item;
    co_await m_list.put(
        m_profiles.activeProfileId(), added, [&](const MediaItem& i) { return i.id == item.id; }, 0,
        [&](const QString& id) { return _api.addToProfileWatchlist(id, item); });
    Q_EMIT changed();
}

QCoro::Task<void> WatchlistService::removeFromWatchlist(QString id) {
    co_await m_list.remove(
        m_profiles.activeProfileId(), [&](const MediaItem& i) { return i.id == id; },
        [&](const QString& profileId) { return _api.removeFromProfileWatchlist(profileId, id); });
    Q_EMIT changed();
}

QCoro::Task<bool> WatchlistService::toggleWatchlist(MediaItem item) {
    // Named before it is tested: `if (co_await …)` leaks the awaited frame with g++ 12.
    const bool present = co_await isInWatchlist(item.id);
    if (present) {
        co_await removeFromWatchlist(item.id);
        co_return false;
    }
    co_await addToWatchlist(item);
    co_return true;
}

QCoro::Task<bool> WatchlistService::isInWatchlist(QString id) {
    if (id.isEmpty())
        co_return false;
    const QList<MediaItem> items = co_await getWatchlist();
    co_return std::any_of(items.begin(), items.end(), [&](const MediaItem& i) { return i.id == id; });
}

QCoro::Task<QList<MediaItem>> WatchlistService::syncWithServer() {
    const std::optional<QList<MediaItem>> server = co_await m_list.adopt(
        m_profiles.activeProfileId(), [&](const QString& id) { return _api.getProfileWatchlist(id); });
    if (server) {
        Q_EMIT changed();
        co_return *server;
    }
    co_return co_await getWatchlist();
}

}  // namespace kavro
