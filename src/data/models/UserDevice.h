#pragma once

#include "JsonText.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>

namespace kavro {

// One device or session linked to the account, with its display texts.
struct UserDevice {
    Q_GADGET
    QML_VALUE_TYPE(userDevice)
    Q_PROPERTY(QString deviceId MEMBER deviceId CONSTANT)
    Q_PROPERTY(QString deviceName MEMBER deviceName CONSTANT)
    Q_PROPERTY(QString deviceType MEMBER deviceType CONSTANT)
    Q_PROPERTY(QDateTime lastActive MEMBER lastActive CONSTANT)
    Q_PROPERTY(bool isCurrent MEMBER isCurrent CONSTANT)
    Q_PROPERTY(QString typeLabel READ typeLabel CONSTANT)
    Q_PROPERTY(QString deviceIcon READ deviceIcon CONSTANT)
    Q_PROPERTY(QString formattedLastActive READ formattedLastActive)
public:
    QString deviceId;
    QString deviceName = QStringLiteral("Dispositivo KAVRO");
    QString deviceType = QStringLiteral("other");  // lower case: tv, desktop, tablet, mobile, web…
    QDateTime lastActive = QDateTime::currentDateTime();
    bool isCurrent = false;

    // "last_active": a Unix time in milliseconds when above 200000000000, else in seconds; or
    // an ISO 8601 text, or such a number as text. Anything else reads as now.
    static UserDevice fromJson(const boost::json::object& object);
    boost::json::object toJson() const;

    QString typeLabel() const;
    // Name of the stroke icon that stands for the device kind (bundled in assets/icons.txt).
    QString deviceIcon() const;
    // "En uso ahora", "Activo hace …" or "Última actividad: dd/MM/yyyy", relative to `now`.
    QString formattedLastActive(const QDateTime& now) const;
    QString formattedLastActive() const { return formattedLastActive(QDateTime::currentDateTime()); }

    bool operator==(const UserDevice&) const = default;
};

}  // namespace kavro
