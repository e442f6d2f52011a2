#pragma once

#include "data/models/AccountProfile.h"
#include "presentation/kit/ScreenServices.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

namespace kavro {

class ProfileService;

// The active viewer profile of a services bundle (the process-wide one by default), for views
// that show it by themselves: the top bar's account button. Follows every change.
class ActiveProfileWatch : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavro::ScreenServices* services READ services WRITE setServices NOTIFY servicesChanged)
    // The active profile; a default one while there is none (check hasProfile).
    Q_PROPERTY(kavro::AccountProfile profile READ profile NOTIFY profileChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
    Q_PROPERTY(bool isKids READ isKids NOTIFY profileChanged)
public:
    explicit ActiveProfileWatch(QObject* parent = nullptr);

    ScreenServices* services() const { return m_services; }
    void setServices(ScreenServices* services);

    AccountProfile profile() const;
    bool hasProfile() const;
    bool isKids() const;

Q_SIGNALS:
    void servicesChanged();
    void profileChanged();

private:
    ProfileService& source() const;
    void follow();

    QPointer<ScreenServices> m_services;
    QMetaObject::Connection m_connection;
};

}  // namespace kavro
