#pragma once

#include "JsonText.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <boost/json/object.hpp>

namespace kavro {

// A built-in avatar: a diagonal gradient of three colours (top-left to bottom-right; the first
// also tints the shadow) with a white stroke icon in the middle. Drawing belongs to the views.
struct ProfileAvatarPreset {
    Q_GADGET
    QML_VALUE_TYPE(profileAvatarPreset)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QList<QColor> colors MEMBER colors CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool isKids MEMBER isKids CONSTANT)
public:
    QString id;
    QString name;
    QList<QColor> colors;  // three, in gradient order
    QString icon;          // stroke icon name (assets/icons.txt)
    bool isKids = false;   // choosing it marks the profile as a kids profile

    bool operator==(const ProfileAvatarPreset&) const = default;
};

// One viewer profile of the account.
struct AccountProfile {
    Q_GADGET
    QML_VALUE_TYPE(accountProfile)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString avatar MEMBER avatar CONSTANT)
    Q_PROPERTY(bool isKids MEMBER isKids CONSTANT)
    Q_PROPERTY(QDateTime createdAt READ createdAtDateTime CONSTANT)
    Q_PROPERTY(kavro::ProfileAvatarPreset preset READ preset CONSTANT)
public:
    QString id = QStringLiteral("p_default");
    QString name = QStringLiteral("Usuario");
    QString avatar = QStringLiteral("horus_gold");  // a preset id
    bool isKids = false;
    PreciseDateTime createdAt = PreciseDateTime::now();

    static AccountProfile fromJson(const boost::json::object& object);
    // "id", "name", "avatar", "is_kids", "created_at" (ISO 8601), in this order.
    boost::json::object toJson() const;

    // The seven built-in avatars, in the order the choosers show them.
    static const QList<ProfileAvatarPreset>& presets();
    // The preset with this id; the first ("horus_gold") when none matches.
    static const ProfileAvatarPreset& getPresetById(const QString& id);
    const ProfileAvatarPreset& preset() const { return getPresetById(avatar); }

    QDateTime createdAtDateTime() const { return createdAt.dateTime; }
    bool operator==(const AccountProfile&) const = default;
};

}  // namespace kavro
