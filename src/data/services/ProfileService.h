#pragma once

#include "data/models/AccountProfile.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QVariant>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace kavro {

class ApiService;
class PreferencesStore;

// A profile record as the service holds it: copies share identity, a record read anew does not.
using ProfileRef = std::shared_ptr<const AccountProfile>;

// Observable active profile. Notifies when a different record is set: setting the record that
// is already active is silent, an equal record read anew from the server is not.
class ActiveProfileNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    const ProfileRef& value() const { return m_value; }
    void setValue(ProfileRef value);

Q_SIGNALS:
    void valueChanged();

private:
    ProfileRef m_value;
};

// The account's viewer profiles and which one is active (persisted across restarts).
class ProfileService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariant activeProfile READ activeProfileVariant NOTIFY activeProfileChanged)
    Q_PROPERTY(bool hasActiveProfile READ hasActiveProfile NOTIFY activeProfileChanged)
    Q_PROPERTY(bool isKidsActive READ isKidsActive NOTIFY activeProfileChanged)
    Q_PROPERTY(QString activeProfileId READ activeProfileIdText NOTIFY activeProfileChanged)
public:
    static constexpr auto kActiveProfileKey = "kavro_active_profile_id";

    // No default constructor: QML must take the process-wide instance through create().
    ProfileService(ApiService& api, PreferencesStore& preferences, QObject* parent = nullptr);
    static ProfileService& instance();
    static ProfileService* create(QQmlEngine*, QJSEngine*);

    ActiveProfileNotifier& activeProfileNotifier() { return m_activeProfileNotifier; }
    const QList<ProfileRef>& profiles() const { return m_profiles; }

    ProfileRef activeProfile() const { return m_activeProfileNotifier.value(); }
    std::optional<QString> activeProfileId() const;
    bool hasActiveProfile() const { return bool(activeProfile()); }
    bool isKidsActive() const { return activeProfile() && activeProfile()->isKids; }

    // Loads the account's profiles and restores the remembered active one (or the first).
    QCoro::Task<QList<ProfileRef>> loadProfiles();
    QCoro::Task<void> setActiveProfile(ProfileRef profile);
    // These three pass the service's errors (ApiError) on to the caller.
    QCoro::Task<ProfileRef> createProfile(QString name, QString avatar, bool isKids);
    QCoro::Task<ProfileRef> updateProfile(QString id, QString name, QString avatar, bool isKids);
    // After the service deleted it, the profile's local history and watch list are removed too.
    QCoro::Task<bool> deleteProfile(QString id);
    // Sign-out: forgets the profiles and the active one; the remembered id stays.
    void clear();

Q_SIGNALS:
    void activeProfileChanged();

private:
    QVariant activeProfileVariant() const;
    QString activeProfileIdText() const { return activeProfileId().value_or(QString()); }

    ApiService& _api;
    PreferencesStore& m_preferences;
    QList<ProfileRef> m_profiles;
    ActiveProfileNotifier m_activeProfileNotifier;
};

}  // namespace kavro
