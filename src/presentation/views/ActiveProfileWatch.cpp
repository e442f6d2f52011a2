/*
 * Exposes the active profile of the given services, or of the default ones while none are set, and
 * passes on its changes; values are read from the service on demand, not cached.
 */
#include "ActiveProfileWatch.h"

#include "data/services/ProfileService.h"

namespace kavro {

ActiveProfileWatch::ActiveProfileWatch(QObject* parent) : QObject(parent) { follow(); }

void ActiveProfileWatch::setServices(ScreenServices* services) {
    if (m_services == services)
        return;
    m_services = services;
    follow();
    Q_EMIT servicesChanged();
    Q_EMIT profileChanged();
}

ProfileService& ActiveProfileWatch::source() const {
    return (m_services ? *m_services : ScreenServices::defaults()).profiles();
}

void ActiveProfileWatch::follow() {
    // Without this the previous service would go on triggering profileChanged.
    disconnect(m_connection);
    m_connection = connect(&source(), &ProfileService::activeProfileChanged, this, &ActiveProfileWatch::profileChanged);
}

AccountProfile ActiveProfileWatch::profile() const {
    const ProfileRef active = source().activeProfile();
    // With no active profile a default-constructed one is returned; hasProfile() tells the two
    // apart.
    return active ? *active : AccountProfile();
}

bool ActiveProfileWatch::hasProfile() const { return source().hasActiveProfile(); }

bool ActiveProfileWatch::isKids() const { return source().isKidsActive(); }

}  // namespace kavro
