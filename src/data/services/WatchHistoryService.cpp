#include "WatchHistoryService.h"

#include "ApiService.h"
#include "PreferencesStore.h"
#include "ProfileService.h"
#include "StoredList.h"

#include <algorithm>

namespace kavro {

WatchHistoryService::WatchHistoryService(ApiService& api, PreferencesStore& preferences, ProfileService& profiles,
                                         QObject* parent)
    : QObject(parent), _api(api), m_preferences(preferences), m_profiles(profiles) {}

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

QCoro::Task<QList<WatchHistoryItem>> WatchHistoryService::getAll(std::optional<QString> profileId) {
    const QString key = storageKey(profileId ? profileId : activeProfileId());
    co_return decodeList(co_await m_preferences.getString(key)).value_or(QList<WatchHistoryItem>());
}

QCoro::Task<void> WatchHistoryService::saveProgress(QString mediaId, QString title, QString type,
                                                    std::optional<QString> imageUrl,
                                                    std::optional<QString> bannerUrl,
                                                    std::optional<QString> episodeTitle, QString rawUrl,
                                                    qint64 positionMillis, qint64 durationMillis,
                                                    QStringList genres) {
    if (rawUrl.isEmpty() || durationMillis <= 0)
        co_return;
    const std::optional<QString> profileId = activeProfileId();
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
        item.updatedAt = PreciseDateTime::now();
        added = item;
    }

    co_await m_preferences.update(storageKey(profileId), [&](const std::optional<QString>& stored) {
        // An unreadable list is replaced by one holding only the new item.
        QList<WatchHistoryItem> items = decodeList(stored).value_or(QList<WatchHistoryItem>());
        items.removeIf([&](const WatchHistoryItem& i) {
            return i.rawUrl == rawUrl || (!mediaId.isEmpty() && i.mediaId == mediaId);
        });
        if (added)
            items.prepend(*added);
        if (items.size() > kListCap)
            items.resize(kListCap);
        return std::optional<QString>(encodeList(items));
    });

    if (!storedlist::hasProfile(profileId))
        co_return;
    if (added) {
        auto call = _api.saveProfileHistory(*profileId, *added);
        Q_UNUSED(call);
    } else if (finished) {
        auto call = _api.removeFromProfileHistory(*profileId, mediaId.isEmpty() ? rawUrl : mediaId);
        Q_UNUSED(call);
    }
}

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
        if (a.updatedAt.dateTime != b.updatedAt.dateTime)
            return a.updatedAt.dateTime > b.updatedAt.dateTime;
        return a.updatedAt.microsecond > b.updatedAt.microsecond;
    });
    items.removeIf([](const WatchHistoryItem& i) {
        return i.positionMillis <= kMinimumPositionMillis || i.progress() >= kContinueWatchingShare;
    });
    co_return items;
}

QCoro::Task<void> WatchHistoryService::removeItem(QString rawUrl) {
    const std::optional<QString> profileId = activeProfileId();
    co_await m_preferences.update(storageKey(profileId), [&](const std::optional<QString>& stored) {
        const auto decoded = decodeList(stored);
        if (!decoded)
            return stored;  // leave unreadable data as it is
        QList<WatchHistoryItem> items = *decoded;
        items.removeIf([&](const WatchHistoryItem& i) { return i.rawUrl == rawUrl; });
        return std::optional<QString>(encodeList(items));
    });
    if (storedlist::hasProfile(profileId)) {
        auto call = _api.removeFromProfileHistory(*profileId, rawUrl);
        Q_UNUSED(call);
    }
}

QCoro::Task<void> WatchHistoryService::clearAll() {
    const std::optional<QString> profileId = activeProfileId();
    co_await m_preferences.remove(storageKey(profileId));
    if (storedlist::hasProfile(profileId)) {
        auto call = _api.clearProfileHistory(*profileId);
        Q_UNUSED(call);
    }
}

QCoro::Task<QList<WatchHistoryItem>> WatchHistoryService::syncWithServer() {
    const std::optional<QString> profileId = activeProfileId();
    if (storedlist::hasProfile(profileId)) {
        const QList<WatchHistoryItem> server = co_await _api.getProfileHistory(*profileId);
        if (!server.isEmpty()) {
            const QString text = encodeList(server);
            co_await m_preferences.update(storageKey(profileId),
                                          [&](const std::optional<QString>&) { return std::optional<QString>(text); });
            co_return server;
        }
    }
    co_return co_await getAll();
}

}  // namespace kavro
