/*
 * Holds the account's viewer profiles and the active one, and keeps them in step with the service
 * and a stored id. Creating, updating and deleting go to the service first, and local state
 * follows only on success. The active profile lives in one notifier whose signal is passed on as
 * activeProfileChanged, so changes must go through it for QML bindings to refresh.
 * setActiveProfile also stores the id, which loadProfiles uses to restore the choice.
 */
#include "ProfileService.h"

#include "ApiService.h"
#include "PreferencesStore.h"
#include "StoredList.h"
#include "WatchHistoryService.h"
#include "WatchlistService.h"

namespace kavro {

void ActiveProfileNotifier::setValue(ProfileRef value) {
    if (m_value == value)  // identity, not equality
        return;
    // Stored before the signal, because handlers read the new value back.
    m_value = std::move(value);
    Q_EMIT valueChanged();
}

ProfileService::ProfileService(ApiService& api, PreferencesStore& preferences, QObject* parent)
    : QObject(parent), _api(api), m_preferences(preferences) {
    connect(&m_activeProfileNotifier, &ActiveProfileNotifier::valueChanged, this,
            &ProfileService::activeProfileChanged);
}

ProfileService& ProfileService::instance() {
    static ProfileService* service = new ProfileService(ApiService::instance(), PreferencesStore::instance());
    return *service;
}

ProfileService* ProfileService::create(QQmlEngine*, QJSEngine*) {
    // Otherwise the QML engine would take ownership and delete an object that C++ code still uses.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

std::optional<QString> ProfileService::activeProfileId() const {
    if (const auto& p = activeProfile())
        return p->id;
    return std::nullopt;
}

QVariant ProfileService::activeProfileVariant() const {
    // With no active profile the invalid QVariant reaches QML as undefined.
    return activeProfile() ? QVariant::fromValue(*activeProfile()) : QVariant();
}

QCoro::Task<QList<ProfileRef>> ProfileService::loadProfiles() {
    const QList<AccountProfile> loaded = co_await _api.getProfiles();
    // Cleared only after the answer is in, so the old list stays if the request throws.
    m_profiles.clear();
    for (const auto& p : loaded)
        m_profiles.append(std::make_shared<const AccountProfile>(p));
    // With an empty answer nothing is chosen, and the active profile and stored id stay as they
    // were.
    if (!m_profiles.isEmpty()) {
        const std::optional<QString> storedId = co_await m_preferences.getString(QString::fromLatin1(kActiveProfileKey));
        // With profiles a and b, a stored b picks b; a stored c matches nothing, so a is chosen
        // and its id replaces c.
        ProfileRef chosen = m_profiles.first();
        if (storedId) {
            for (const auto& p : m_profiles) {
                if (p->id == *storedId) {
                    chosen = p;
                    break;
                }
            }
        }
        co_await setActiveProfile(chosen);
    }
    co_return QList<ProfileRef>(m_profiles);  // a copy: QCoro moves from whatever co_return names
}

QCoro::Task<void> ProfileService::setActiveProfile(ProfileRef profile) {
    // Set before the save, so the interface need not wait for it. A null profile clears the active
    // one but keeps the stored id.
    m_activeProfileNotifier.setValue(profile);
    if (profile)
        co_await m_preferences.setString(QString::fromLatin1(kActiveProfileKey), profile->id);
}

QCoro::Task<ProfileRef> ProfileService::createProfile(QString name, QString avatar, bool isKids) {
    const auto created = co_await _api.createProfile(name, avatar, isKids);
    if (!created)
        co_return ProfileRef();
    auto ref = std::make_shared<const AccountProfile>(*created);
    // The new profile joins the list but is not made active.
    m_profiles.append(ref);
    co_return ref;
}

QCoro::Task<ProfileRef> ProfileService::updateProfile(QString id, QString name, QString avatar, bool isKids) {
    const auto updated = co_await _api.updateProfile(id, name, avatar, isKids);
    if (!updated)
        co_return ProfileRef();
    auto ref = std::make_shared<const AccountProfile>(*updated);
    for (auto& p : m_profiles) {
        if (p->id == id) {
            // Records are const, so an edit swaps in a new one at the same position; holders of
            // the old reference keep the old data.
            p = ref;
            break;
        }
    }
    // The id is unchanged, so the notifier is set directly and nothing is saved.
    if (activeProfile() && activeProfile()->id == id)
        m_activeProfileNotifier.setValue(ref);
    co_return ref;
}

QCoro::Task<bool> ProfileService::deleteProfile(QString id) {
    // Named before it is tested: `if (co_await …)` leaks the awaited frame with g++ 12.
    const bool deleted = co_await _api.deleteProfile(id);
    if (!deleted)
        co_return false;
    // The profile's own history and list go with it (never the profile-less lists).
    if (storedlist::hasProfile(id)) {
        co_await m_preferences.remove(WatchHistoryService::storageKey(id));
        co_await m_preferences.remove(WatchlistService::storageKey(id));
    }
    // Tested after the removals above have finished, so a switch of profile made meanwhile counts.
    const bool wasActive = activeProfile() && activeProfile()->id == id;
    m_profiles.removeIf([&](const ProfileRef& p) { return p->id == id; });
    if (wasActive) {
        // The first remaining profile takes over and its id is stored.
        if (!m_profiles.isEmpty())
            co_await setActiveProfile(m_profiles.first());
        else
            m_activeProfileNotifier.setValue(nullptr);
    }
    co_return true;
}

void ProfileService::clear() {
    // Emptied before the notifier fires, so its handlers already see no profiles.
    m_profiles.clear();
    m_activeProfileNotifier.setValue(nullptr);
}

}  // namespace kavro
