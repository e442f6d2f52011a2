#include "WatchlistService.h"

#include "ApiService.h"
#include "PreferencesStore.h"
#include "ProfileService.h"
#include "StoredList.h"

namespace kavro {

WatchlistService::WatchlistService(ApiService& api, PreferencesStore& preferences, ProfileService& profiles,
                                   QObject* parent)
    : QObject(parent), _api(api), m_preferences(preferences), m_profiles(profiles) {}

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
    const QString key = storageKey(profileId ? profileId : m_profiles.activeProfileId());
    co_return decodeList(co_await m_preferences.getString(key)).value_or(QList<MediaItem>());
}

QCoro::Task<void> WatchlistService::addToWatchlist(MediaItem item) {
    const std::optional<QString> profileId = m_profiles.activeProfileId();
    co_await m_preferences.update(storageKey(profileId), [&](const std::optional<QString>& stored) {
        QList<MediaItem> items = decodeList(stored).value_or(QList<MediaItem>());
        items.removeIf([&](const MediaItem& i) { return i.id == item.id; });
        items.prepend(item);
        return std::optional<QString>(encodeList(items));
    });
    Q_EMIT changed();
    if (storedlist::hasProfile(profileId)) {
        auto call = _api.addToProfileWatchlist(*profileId, item);
        Q_UNUSED(call);
    }
}

QCoro::Task<void> WatchlistService::removeFromWatchlist(QString id) {
    const std::optional<QString> profileId = m_profiles.activeProfileId();
    co_await m_preferences.update(storageKey(profileId), [&](const std::optional<QString>& stored) {
        const auto decoded = decodeList(stored);
        if (!decoded)
            return stored;  // leave unreadable data as it is
        QList<MediaItem> items = *decoded;
        items.removeIf([&](const MediaItem& i) { return i.id == id; });
        return std::optional<QString>(encodeList(items));
    });
    Q_EMIT changed();
    if (storedlist::hasProfile(profileId)) {
        auto call = _api.removeFromProfileWatchlist(*profileId, id);
        Q_UNUSED(call);
    }
}

QCoro::Task<bool> WatchlistService::toggleWatchlist(MediaItem item) {
    if (co_await isInWatchlist(item.id)) {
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
    const std::optional<QString> profileId = m_profiles.activeProfileId();
    if (storedlist::hasProfile(profileId)) {
        const QList<MediaItem> server = co_await _api.getProfileWatchlist(*profileId);
        if (!server.isEmpty()) {
            const QString text = encodeList(server);
            co_await m_preferences.update(storageKey(profileId),
                                          [&](const std::optional<QString>&) { return std::optional<QString>(text); });
            Q_EMIT changed();
            co_return server;
        }
    }
    co_return co_await getWatchlist();
}

}  // namespace kavro
