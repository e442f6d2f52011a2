/*
 * Offers the whole service client as one QObject, which passes each call to the client in charge
 * of that area. The catalog, account, profile and stream clients are all built on the same
 * transport, which also handles the token calls directly. Results come back as QCoro tasks, apart
 * from a few plain calls such as the built-in lists and buildEpisodesSync. Code that uses the
 * shared service gets it from instance().
 */
#include "ApiService.h"

#include "PreferencesStore.h"
#include "core/Redaction.h"

#include <QNetworkAccessManager>

namespace kavro {

using api::ProfileList;

// The transport has to be constructed before the clients that are handed a reference to it. C++
// follows the declaration order in the class, not the order of this list, so the member must stay
// declared ahead of them.
ApiService::ApiService(QNetworkAccessManager* network, PreferencesStore& preferences, QObject* parent)
    : QObject(parent),
      m_transport(network, preferences),
      m_catalog(m_transport),
      m_account(m_transport),
      m_profiles(m_transport),
      m_streams(m_transport) {}

ApiService::~ApiService() = default;

ApiService& ApiService::instance() {
    // Created on first use, alive until the process ends.
    static ApiService* service = [] {
        // Made without a parent because the service that will own it does not exist yet; setParent
        // below hands it over. The service itself is never deleted, so the references given out by
        // instance() stay valid.
        auto* network = new QNetworkAccessManager();
        auto* api = new ApiService(network, PreferencesStore::instance());
        network->setParent(api);
        return api;
    }();
    // The static initialiser above runs once, even when several threads make the first call
    // together.
    return *service;
}

// The operations only forward: each task takes its arguments by value, so they are moved into
// its frame and nothing here outlives the call.

QString ApiService::userAgent() { return api::Transport::userAgent(); }
const QStringList& ApiService::builtInGenres() { return api::CatalogClient::builtInGenres(); }
const QList<boost::json::object>& ApiService::builtInPlans() { return api::StreamClient::builtInPlans(); }
// The kavro:: prefix is needed: a plain redactSecrets would find this member and call itself
// without end.
QString ApiService::redactSecrets(QString text) { return kavro::redactSecrets(std::move(text)); }

QCoro::Task<std::optional<QString>> ApiService::getSavedToken() { return m_transport.savedToken(); }
// This is the same transport call that the account client makes after a successful sign-in, so
// both ways of storing a token share one path.
QCoro::Task<bool> ApiService::saveToken(QString token) { return m_transport.saveToken(std::move(token)); }
QCoro::Task<bool> ApiService::clearToken() { return m_transport.clearToken(); }

// ---- Catalog ----

QCoro::Task<QList<MediaItem>> ApiService::getContents(QString type, int limit, bool isKids,
                                                      std::optional<QString> genre, int page) {
    // Here and below, the client's task is returned without being awaited, so no second coroutine
    // frame is made. A QCoro::Task starts running when it is called, so the request does not wait
    // for the caller's co_await.
    return m_catalog.getContents(std::move(type), limit, isKids, std::move(genre), page);
}
QCoro::Task<catalog::ContentsPage> ApiService::getContentsPage(QString type, int limit, bool isKids,
                                                               std::optional<QString> genre, int page) {
    return m_catalog.getContentsPage(std::move(type), limit, isKids, std::move(genre), page);
}
QCoro::Task<QList<MediaItem>> ApiService::getHeroItems(bool isKids) { return m_catalog.getHeroItems(isKids); }
QCoro::Task<QList<MediaItem>> ApiService::getTop10Items(bool isKids) { return m_catalog.getTop10Items(isKids); }
QCoro::Task<QList<MediaItem>> ApiService::search(QString query, bool isKids, std::optional<QString> type) {
    return m_catalog.search(std::move(query), isKids, std::move(type));
}
QCoro::Task<QStringList> ApiService::getGenres() { return m_catalog.getGenres(); }
QCoro::Task<std::optional<MediaItem>> ApiService::getDetail(QString id) { return m_catalog.getDetail(std::move(id)); }
QCoro::Task<QList<Season>> ApiService::getSeasons(MediaItem item) { return m_catalog.getSeasons(std::move(item)); }
QCoro::Task<QList<Episode>> ApiService::getEpisodes(QString id) { return m_catalog.getEpisodes(std::move(id)); }
// Answers at once without a task, so the list can be taken by reference: nothing needs it after
// the return.
QList<Episode> ApiService::buildEpisodesSync(const QStringList& partes, bool isSeries) const {
    return m_catalog.buildEpisodesSync(partes, isSeries);
}

// ---- Sign-in and devices ----

QCoro::Task<std::optional<UserProfile>> ApiService::validateToken(QString token, SignInOnce signIn) {
    // Moving signIn keeps its link to the caller's copies, because they share one flag. A page
    // that calls close() on its own copy still stops this check from completing.
    return m_account.validateToken(std::move(token), std::move(signIn));
}
QCoro::Task<std::optional<UserProfile>> ApiService::getCurrentUser() { return m_account.getCurrentUser(); }
QCoro::Task<std::optional<boost::json::object>> ApiService::generateTelegramQrSession() {
    return m_account.generateTelegramQrSession();
}
QCoro::Task<std::optional<UserProfile>> ApiService::checkTelegramQrSession(QString sessionId, SignInOnce signIn) {
    return m_account.checkTelegramQrSession(std::move(sessionId), std::move(signIn));
}
QCoro::Task<std::optional<boost::json::object>> ApiService::generateActivationCode() {
    return m_account.generateActivationCode();
}
QCoro::Task<std::optional<UserProfile>> ApiService::checkActivationCode(QString code, SignInOnce signIn) {
    return m_account.checkActivationCode(std::move(code), std::move(signIn));
}
QCoro::Task<ActionResult> ApiService::linkDeviceWithCode(QString code, QString deviceName, QString deviceType) {
    return m_account.linkDeviceWithCode(std::move(code), std::move(deviceName), std::move(deviceType));
}
QCoro::Task<QList<UserDevice>> ApiService::getDevices() { return m_account.getDevices(); }
QCoro::Task<ActionResult> ApiService::revokeDevice(QString deviceId) { return m_account.revokeDevice(std::move(deviceId)); }
QCoro::Task<void> ApiService::syncCurrentDeviceInfo() { return m_account.syncCurrentDeviceInfo(); }

// ---- Viewer profiles, history and watch list ----

QCoro::Task<QList<AccountProfile>> ApiService::getProfiles() { return m_profiles.getProfiles(); }
// Creating takes no id, while updateProfile below must name an existing profile. Nothing is caught
// here, so an exception held by the task reaches whoever awaits it.
QCoro::Task<std::optional<AccountProfile>> ApiService::createProfile(QString name, QString avatar, bool isKids) {
    return m_profiles.createProfile(std::move(name), std::move(avatar), isKids);
}
QCoro::Task<std::optional<AccountProfile>> ApiService::updateProfile(QString id, QString name, QString avatar,
                                                                     bool isKids) {
    return m_profiles.updateProfile(std::move(id), std::move(name), std::move(avatar), isKids);
}
QCoro::Task<bool> ApiService::deleteProfile(QString id) { return m_profiles.deleteProfile(std::move(id)); }

QCoro::Task<QList<WatchHistoryItem>> ApiService::getProfileHistory(QString profileId) {
    // The record type and the list constant must be changed together: History goes with
    // WatchHistoryItem and Watchlist with MediaItem. The compiler does not check the pair, and a
    // mismatch would read one kind of record as the other.
    return m_profiles.readList<WatchHistoryItem>(ProfileList::History, std::move(profileId));
}
QCoro::Task<bool> ApiService::saveProfileHistory(QString profileId, WatchHistoryItem item) {
    // The item is turned into JSON before the call, so the profile client handles both lists
    // without knowing their record types, and the task does not depend on the item.
    return m_profiles.addToList(ProfileList::History, std::move(profileId), item.toJson());
}
QCoro::Task<bool> ApiService::removeFromProfileHistory(QString profileId, QString mediaId) {
    // An entry is removed by its media id alone; the rest of the record is not needed.
    return m_profiles.removeFromList(ProfileList::History, std::move(profileId), std::move(mediaId));
}
QCoro::Task<bool> ApiService::clearProfileHistory(QString profileId) {
    // Empties the history of this one profile. The watch list has no matching call here and is
    // emptied entry by entry.
    return m_profiles.clearList(ProfileList::History, std::move(profileId));
}
QCoro::Task<QList<MediaItem>> ApiService::getProfileWatchlist(QString profileId) {
    return m_profiles.readList<MediaItem>(ProfileList::Watchlist, std::move(profileId));
}
QCoro::Task<bool> ApiService::addToProfileWatchlist(QString profileId, MediaItem item) {
    // Uses the same addToList as the history; only the list constant and the JSON differ.
    return m_profiles.addToList(ProfileList::Watchlist, std::move(profileId), item.toJson());
}
QCoro::Task<bool> ApiService::removeFromProfileWatchlist(QString profileId, QString mediaId) {
    return m_profiles.removeFromList(ProfileList::Watchlist, std::move(profileId), std::move(mediaId));
}

// ---- Playback and plans ----

QCoro::Task<StreamResolution> ApiService::resolveStream(QString reference) {
    // The reference is moved into the task, so the caller's string may go away while the stream is
    // still being resolved.
    return m_streams.resolveStream(std::move(reference));
}
// Asks the stream client through a task, while builtInPlans() above returns its list directly and
// without waiting.
QCoro::Task<QList<boost::json::object>> ApiService::getPlans() { return m_streams.getPlans(); }

}  // namespace kavro
