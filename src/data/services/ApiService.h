#pragma once

// The only component that talks to the service's REST backend.
//
// Every operation is a coroutine that reports failure by value (empty list, nullopt, false, an
// ActionResult with success == false, the built-in genre or plan list, the stream failure
// value) and never throws, except createProfile, updateProfile and deleteProfile, which throw
// ApiError once a token is stored. Only status 200 counts as success; bodies are read as UTF-8
// whatever charset they declare. Operations that need the access token read it from the
// preferences store on every call and send nothing when none is stored.
//
// Settings (base URL, API key, Telegram link host) come from ApiConstants. Coroutine arguments
// are taken by value, so callers may pass temporaries.
//
// ApiService is the one object callers use; it delegates to the layers below it (see
// docs/api-client.md): the per-area clients (CatalogClient, AccountClient, ProfileClient,
// StreamClient) over one Transport.

#include "AccountClient.h"
#include "ApiResults.h"
#include "ApiTransport.h"
#include "CatalogClient.h"
#include "ProfileClient.h"
#include "StreamClient.h"
#include "data/models/AccountProfile.h"
#include "data/models/MediaItem.h"
#include "data/models/StreamResolution.h"
#include "data/models/UserDevice.h"
#include "data/models/UserProfile.h"
#include "data/models/WatchHistoryItem.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <boost/json/object.hpp>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kavro {

class PreferencesStore;

class ApiService : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout = api::Transport::kDefaultTimeout;
    static constexpr std::chrono::milliseconds kDeviceSyncTimeout = api::Transport::kDeviceSyncTimeout;
    static constexpr auto kTokenKey = api::Transport::kTokenKey;

    ApiService(QNetworkAccessManager* network, PreferencesStore& preferences, QObject* parent = nullptr);
    ~ApiService() override;

    // The process-wide client: its own network access manager and PreferencesStore::instance().
    static ApiService& instance();

    // Total time allowed for one request (answer included); running out counts as failure.
    void setRequestTimeout(std::chrono::milliseconds timeout) { m_transport.requestTimeout = timeout; }
    std::chrono::milliseconds requestTimeout() const { return m_transport.requestTimeout; }
    void setDeviceSyncTimeout(std::chrono::milliseconds timeout) { m_transport.deviceSyncTimeout = timeout; }
    std::chrono::milliseconds deviceSyncTimeout() const { return m_transport.deviceSyncTimeout; }
    // Requests sent and not yet answered, failed or timed out (a test waits for none before it
    // tears the client down, so no request is left suspended with its network gone).
    int requestsInFlight() const { return m_transport.inFlight(); }

    static QString userAgent();  // "KAVRO-Qt-Native/1.0.0"
    static const QStringList& builtInGenres();
    static const QList<boost::json::object>& builtInPlans();
    // Hides query strings and "token=" values in a text meant for a log or an error message.
    static QString redactSecrets(QString text);

    // ---- Access token (preferences key "kavro_auth_token"; never cached in memory) ----
    QCoro::Task<std::optional<QString>> getSavedToken();
    QCoro::Task<bool> saveToken(QString token);
    QCoro::Task<bool> clearToken();

    // ---- Catalog (no token) ----
    // Titles of a kind ("movie", "series", "anime"); series and anime come grouped.
    QCoro::Task<QList<MediaItem>> getContents(QString type, int limit, bool isKids,
                                              std::optional<QString> genre = std::nullopt, int page = 1);
    // The same page with the number of entries the service sent, which tells a full page from
    // the last one even when grouping left fewer titles.
    QCoro::Task<catalog::ContentsPage> getContentsPage(QString type, int limit, bool isKids,
                                                       std::optional<QString> genre = std::nullopt, int page = 1);
    QCoro::Task<QList<MediaItem>> getHeroItems(bool isKids);
    QCoro::Task<QList<MediaItem>> getTop10Items(bool isKids);
    // Nothing is sent for a blank query. Results come grouped.
    QCoro::Task<QList<MediaItem>> search(QString query, bool isKids = false,
                                         std::optional<QString> type = std::nullopt);
    // The service's genres; the built-in list when the request fails.
    QCoro::Task<QStringList> getGenres();
    QCoro::Task<std::optional<MediaItem>> getDetail(QString id);
    // A grouped title's own seasons, else the service's, else seasons found by search, else one
    // season made from the item. Empty for movies.
    QCoro::Task<QList<Season>> getSeasons(MediaItem item);
    // Also remembers each episode's caption by part URL for buildEpisodesSync.
    QCoro::Task<QList<Episode>> getEpisodes(QString id);
    // Episode rows for part URLs, without a request ("Episodio N" / "Parte N", or a cached caption).
    QList<Episode> buildEpisodesSync(const QStringList& partes, bool isSeries) const;

    // ---- Sign-in and devices ----
    // The three sign-in checks store the token before they report the user, and only while
    // `signIn` is still open (see SignInOnce): of checks sharing one, a single one signs in.
    // Checks a pasted token (sent and stored trimmed). The token is stored only when the answer
    // carries a readable user.
    QCoro::Task<std::optional<UserProfile>> validateToken(QString token, SignInOnce signIn = {});
    QCoro::Task<std::optional<UserProfile>> getCurrentUser();
    // {"session_id", "qr_link", …} as the service sends it.
    QCoro::Task<std::optional<boost::json::object>> generateTelegramQrSession();
    // The user once the session is authenticated (its token is then stored); nullopt while pending.
    QCoro::Task<std::optional<UserProfile>> checkTelegramQrSession(QString sessionId, SignInOnce signIn = {});
    // {"code", "expires_in", …} as the service sends it.
    QCoro::Task<std::optional<boost::json::object>> generateActivationCode();
    QCoro::Task<std::optional<UserProfile>> checkActivationCode(QString code, SignInOnce signIn = {});
    // Confirms another device's "KVR-XXXX" code (prefix added when missing, upper-cased).
    QCoro::Task<ActionResult> linkDeviceWithCode(QString code, QString deviceName, QString deviceType);
    QCoro::Task<QList<UserDevice>> getDevices();
    QCoro::Task<ActionResult> revokeDevice(QString deviceId);
    // Registers this desktop; every error is ignored.
    QCoro::Task<void> syncCurrentDeviceInfo();

    // ---- Viewer profiles, history and watch list (token required) ----
    QCoro::Task<QList<AccountProfile>> getProfiles();
    // nullopt / false without a token; otherwise ApiError on any failure.
    QCoro::Task<std::optional<AccountProfile>> createProfile(QString name, QString avatar, bool isKids);
    QCoro::Task<std::optional<AccountProfile>> updateProfile(QString id, QString name, QString avatar, bool isKids);
    QCoro::Task<bool> deleteProfile(QString id);
    QCoro::Task<QList<WatchHistoryItem>> getProfileHistory(QString profileId);
    QCoro::Task<bool> saveProfileHistory(QString profileId, WatchHistoryItem item);
    QCoro::Task<bool> removeFromProfileHistory(QString profileId, QString mediaId);
    QCoro::Task<bool> clearProfileHistory(QString profileId);
    // Image references stay as the service sends them.
    QCoro::Task<QList<MediaItem>> getProfileWatchlist(QString profileId);
    QCoro::Task<bool> addToProfileWatchlist(QString profileId, MediaItem item);
    QCoro::Task<bool> removeFromProfileWatchlist(QString profileId, QString mediaId);

    // ---- Playback and plans ----
    // A playable URL for a part link, the plan-limit answer, or StreamResolution::failure().
    QCoro::Task<StreamResolution> resolveStream(QString reference);
    // The service's plans, or builtInPlans() on any failure.
    QCoro::Task<QList<boost::json::object>> getPlans();

private:
    api::Transport m_transport;
    api::CatalogClient m_catalog;
    api::AccountClient m_account;
    api::ProfileClient m_profiles;
    api::StreamClient m_streams;
};

}  // namespace kavro
