/*
 * Keeps the playback position of each title per profile. A change goes to the stored list through
 * m_list first and is then passed to the server with tell, which is not awaited. Changing methods
 * read the active profile id once, before their first wait, and use it for both steps, so a
 * profile switch in between cannot send the two halves to different profiles. Lookups go through
 * getAll, and syncWithServer works the other way, from server to stored list.
 */
#include "WatchHistoryService.h"

#include "ApiService.h"
#include "PreferencesStore.h"
#include "ProfileService.h"
#include "StoredList.h"

#include <algorithm>

namespace kavro {

// The API and profile services are held by reference and must outlive this object.
WatchHistoryService::WatchHistoryService(ApiService& api, PreferencesStore& preferences, ProfileService& profiles,
                                         QObject* parent)
    : QObject(parent), _api(api), m_profiles(profiles), m_list(preferences, kStorageKey) {}

WatchHistoryService& WatchHistoryService::instance() {
    static WatchHistoryService* service = new WatchHistoryService(
        ApiService::instance(), PreferencesStore::instance(), ProfileService::instance());
    return *service;
}

QString WatchHistoryService::storageKey(const std::optional<QString>& profileId) {
    return storedlist::key(kStorageKey, profileId);
}

std::optional<QString> WatchHistoryService::activeProfileId() const { return m_profiles.activeProfileId(); }

std::optional<QList<WatchHistoryItem>> WatchHistoryService::decodeList(const std::optional<QString>& stored) {
    return storedlist::decode<WatchHistoryItem>(stored);
}

QString WatchHistoryService::encodeList(const QList<WatchHistoryItem>& items) { return storedlist::encode(items); }

// Only an absent id falls back to the active profile; an empty one is passed on as given.
QCoro::Task<QList<WatchHistoryItem>> WatchHistoryService::getAll(std::optional<QString> profileId) {
    // Named first: g++ 12 destroys a ?: temporary inside a co_await expression twice.
    const std::optional<QString> profile = profileId ? profileId : activeProfileId();
    co_return co_await m_list.read(profile);
}

QCoro::Task<void> WatchHistoryService::saveProgress(QString mediaId, QString title, QString type,
                                                    std::optional<QString> imageUrl,
                                                    std::optional<QString> bannerUrl,
                                                    std::optional<QString> episodeTitle, QString rawUrl,
                                                    qint64 positionMillis, qint64 durationMillis,
                                                    QStringList genres) {
    // The duration check also protects the division below from zero.
    if (rawUrl.isEmpty() || durationMillis <= 0)
        co_return;
    const std::optional<QString> profileId = activeProfileId();
    // Whichever limit comes first applies. At 100,000 ms the last 15 seconds decide, so 85,000 is
    // finished; for a two-hour film 96% decides, at 6,912,000 of 7,200,000 ms. The two meet at
    // 375,000 ms, and a part of 15 seconds or less is finished from position 0.
    const bool finished = positionMillis >= durationMillis - kFinishedWithinMillis ||
                          double(positionMillis) / double(durationMillis) >= kFinishedShare;
    std::optional<WatchHistoryItem> added;
    if (!finished && positionMillis > kMinimumPositionMillis) {
        WatchHistoryItem item;
        item.mediaId = mediaId;
        item.title = title;
        item.type = type;
        item.imageUrl = imageUrl;
        item.bannerUrl = bannerUrl;
        item.episodeTitle = episodeTitle;
        item.rawUrl = rawUrl;
        item.positionMillis = positionMillis;
        item.durationMillis = durationMillis;
        item.genres = genres;
        // getContinueWatching sorts by this time.
        item.updatedAt = PreciseDateTime::now();
        added = item;
    }

    // One entry per title: the same part or the same media id is replaced. A finished title
    // leaves the list, here and on the service.
    // Named first: g++ 12 destroys a capturing lambda's temporary inside a co_await twice.
    const auto sameTitle = [rawUrl, mediaId](const WatchHistoryItem& i) {
        // Without the empty check, all entries lacking a media id would match each other and be
        // replaced together.
        return i.rawUrl == rawUrl || (!mediaId.isEmpty() && i.mediaId == mediaId);
    };
    co_await m_list.put(profileId, added, sameTitle, kListCap);
    // An unfinished position of 2000 ms or less takes neither branch, so the server is not told
    // about it.
    if (added)
        m_list.tell(profileId, [&](const QString& id) { return _api.saveProfileHistory(id, *added); });
    else if (finished)
        m_list.tell(profileId, [&](const QString& id) {
            // The server call takes a single identifier, so the part's URL stands in when there is
            // no media id.
            return _api.removeFromProfileHistory(id, mediaId.isEmpty() ? rawUrl : mediaId);
        });
}

// Searches twice so that an exact part wins over a shared media id. In a single pass, another
// episode of the same series standing earlier in the list could be returned instead.
QCoro::Task<std::optional<WatchHistoryItem>> WatchHistoryService::getProgress(QString rawUrl, QString mediaId) {
    const QList<WatchHistoryItem> items = co_await getAll();
    for (const auto& item : items)
        if (item.rawUrl == rawUrl)
            co_return item;
    if (!mediaId.isEmpty())
        for (const auto& item : items)
            if (item.mediaId == mediaId)
                co_return item;
    co_return std::nullopt;
}

QCoro::Task<QList<WatchHistoryItem>> WatchHistoryService::getContinueWatching() {
    QList<WatchHistoryItem> items = co_await getAll();
    std::stable_sort(items.begin(), items.end(), [](const WatchHistoryItem& a, const WatchHistoryItem& b) {
        // Newest first; the microseconds decide only when dateTime is equal.
        if (a.updatedAt.dateTime != b.updatedAt.dateTime)
            return a.updatedAt.dateTime > b.updatedAt.dateTime;
        return a.updatedAt.microsecond > b.updatedAt.microsecond;
    });
    // The 0.95 limit lies below the 0.96 used when saving, so a two-hour film stopped at 95.5%
    // stays stored but isn't offered. The minimum position is checked again because lists taken
    // from the server don't pass through saveProgress.
    items.removeIf([](const WatchHistoryItem& i) {
        return i.positionMillis <= kMinimumPositionMillis || i.progress() >= kContinueWatchingShare;
    });
    co_return items;
}

QCoro::Task<void> WatchHistoryService::removeItem(QString rawUrl) {
    const std::optional<QString> profileId = activeProfileId();
    // Matches the part only, so an entry with another URL stays even if its media id is the same.
    const auto samePart = [rawUrl](const WatchHistoryItem& i) { return i.rawUrl == rawUrl; };
    co_await m_list.remove(profileId, samePart);
    m_list.tell(profileId, [&](const QString& id) { return _api.removeFromProfileHistory(id, rawUrl); });
}

QCoro::Task<void> WatchHistoryService::clearAll() {
    const std::optional<QString> profileId = activeProfileId();
    co_await m_list.clear(profileId);
    m_list.tell(profileId, [&](const QString& id) { return _api.clearProfileHistory(id); });
}

QCoro::Task<QList<WatchHistoryItem>> WatchHistoryService::syncWithServer() {
    // The service's copy wins when it has one; otherwise the local list stands.
    const std::optional<QString> profileId = activeProfileId();
    // Also guards the dereference below, as it is false for both an absent and an empty id.
    if (storedlist::hasProfile(profileId)) {
        const QList<WatchHistoryItem> server = co_await _api.getProfileHistory(*profileId);
        // An empty server list never replaces the local one.
        if (!server.isEmpty()) {
            co_await m_list.replace(profileId, server);
            co_return server;
        }
    }
    co_return co_await getAll();
}

}  // namespace kavro
