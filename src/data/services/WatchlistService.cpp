/*
 * Keeps the saved titles of each profile. Adding and removing follow one order: fix the profile
 * id, update the stored list, emit changed(), then pass the change to the server without waiting
 * for it. toggleWatchlist is built on those two and on isInWatchlist, while syncWithServer can
 * replace the stored list with the server's copy.
 */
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

// A given id takes precedence, and only an absent one means the active profile.
QCoro::Task<QList<MediaItem>> WatchlistService::getWatchlist(std::optional<QString> profileId) {
    // Named first: g++ 12 destroys a ?: temporary inside a co_await expression twice.
    const std::optional<QString> profile = profileId ? profileId : m_profiles.activeProfileId();
    co_return co_await m_list.read(profile);
}

QCoro::Task<void> WatchlistService::addToWatchlist(MediaItem item) {
    const std::optional<QString> profileId = m_profiles.activeProfileId();
    // Named first: g++ 12 destroys a capturing lambda's temporary inside a co_await twice.
    const auto sameTitle = [id = item.id](const MediaItem& i) { return i.id == id; };
    co_await m_list.put(profileId, item, sameTitle);
    // Emitted only after the stored list is updated, so a listener that reloads the list at once
    // finds the new title. It doesn't wait for the server.
    Q_EMIT changed();
    m_list.tell(profileId, [&](const QString& profile) { return _api.addToProfileWatchlist(profile, item); });
}

QCoro::Task<void> WatchlistService::removeFromWatchlist(QString id) {
    const std::optional<QString> profileId = m_profiles.activeProfileId();
    const auto sameTitle = [id](const MediaItem& i) { return i.id == id; };
    co_await m_list.remove(profileId, sameTitle);
    // Emitted whether or not an entry matched the id.
    Q_EMIT changed();
    m_list.tell(profileId, [&](const QString& profile) { return _api.removeFromProfileWatchlist(profile, id); });
}

// Returns the new state: true when the title has been added, false when it has been removed.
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
    // An empty id is answered without loading the list, so it never matches a stored entry that
    // lacks an id.
    if (id.isEmpty())
        co_return false;
    const QList<MediaItem> items = co_await getWatchlist();
    co_return std::any_of(items.begin(), items.end(), [&](const MediaItem& i) { return i.id == id; });
}

QCoro::Task<QList<MediaItem>> WatchlistService::syncWithServer() {
    // The service's copy wins when it has one; otherwise the local list stands.
    const std::optional<QString> profileId = m_profiles.activeProfileId();
    if (storedlist::hasProfile(profileId)) {
        const QList<MediaItem> server = co_await _api.getProfileWatchlist(*profileId);
        // An empty server list leaves the stored one untouched, and then changed() isn't emitted
        // either.
        if (!server.isEmpty()) {
            // Must finish before the signal, or listeners could reload the list from before the
            // sync.
            co_await m_list.replace(profileId, server);
            Q_EMIT changed();
            co_return server;
        }
    }
    co_return co_await getWatchlist();
}

}  // namespace kavro
