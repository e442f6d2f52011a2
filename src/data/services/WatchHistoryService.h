#pragma once

#include "MirroredList.h"
#include "data/models/WatchHistoryItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace kavro {

class ApiService;
class PreferencesStore;
class ProfileService;

// Where each title stopped, per viewer profile: stored locally first, mirrored to the server in
// the background. Every change of a stored list is serialised, so overlapping changes (a save
// from the player and a removal from the home screen) never lose each other.
class WatchHistoryService : public QObject {
    Q_OBJECT
public:
    static constexpr auto kStorageKey = "kavro_watch_history_v1";
    static constexpr qint64 kMinimumPositionMillis = 2000;
    static constexpr qint64 kFinishedWithinMillis = 15000;
    static constexpr double kFinishedShare = 0.96;
    static constexpr double kContinueWatchingShare = 0.95;
    static constexpr int kListCap = 30;

    WatchHistoryService(ApiService& api, PreferencesStore& preferences, ProfileService& profiles,
                        QObject* parent = nullptr);
    static WatchHistoryService& instance();

    // "kavro_watch_history_v1_<id>", or the bare prefix without a profile.
    static QString storageKey(const std::optional<QString>& profileId);

    QCoro::Task<QList<WatchHistoryItem>> getAll(std::optional<QString> profileId = std::nullopt);
    QCoro::Task<void> saveProgress(QString mediaId, QString title, QString type, std::optional<QString> imageUrl,
                                   std::optional<QString> bannerUrl, std::optional<QString> episodeTitle,
                                   QString rawUrl, qint64 positionMillis, qint64 durationMillis,
                                   QStringList genres);
    QCoro::Task<std::optional<WatchHistoryItem>> getProgress(QString rawUrl, QString mediaId);
    QCoro::Task<QList<WatchHistoryItem>> getContinueWatching();
    QCoro::Task<void> removeItem(QString rawUrl);
    QCoro::Task<void> clearAll();
    QCoro::Task<QList<WatchHistoryItem>> syncWithServer();

    // Text of a stored list, and back; nullopt when the text cannot be read as a whole.
    static std::optional<QList<WatchHistoryItem>> decodeList(const std::optional<QString>& stored);
    static QString encodeList(const QList<WatchHistoryItem>& items);

private:
    std::optional<QString> activeProfileId() const;

    ApiService& _api;
    ProfileService& m_profiles;
    MirroredList<WatchHistoryItem> m_list;
};

}  // namespace kavro
