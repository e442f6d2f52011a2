#pragma once

#include "data/models/AccountProfile.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace kavro {

// How a viewer profile's avatar is drawn at one size: the preset's diagonal gradient and icon,
// and the ring and shadow that tell a selected, a kids and any other profile apart.
struct ProfileAvatarLook {
    Q_GADGET
    QML_VALUE_TYPE(profileAvatarLook)
    Q_PROPERTY(QList<QColor> colors MEMBER colors CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(qreal iconSize MEMBER iconSize CONSTANT)
    Q_PROPERTY(QColor borderColor MEMBER borderColor CONSTANT)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth CONSTANT)
    Q_PROPERTY(QColor shadowColor MEMBER shadowColor CONSTANT)
    Q_PROPERTY(qreal shadowBlur MEMBER shadowBlur CONSTANT)
    Q_PROPERTY(qreal shadowSpread MEMBER shadowSpread CONSTANT)
    Q_PROPERTY(qreal shadowOffsetY MEMBER shadowOffsetY CONSTANT)
public:
    QList<QColor> colors;  // top-left to bottom-right
    QString icon;
    qreal iconSize = 0;
    QColor borderColor;
    qreal borderWidth = 0;
    QColor shadowColor;    // the gradient's first colour, faded
    qreal shadowBlur = 0;
    qreal shadowSpread = 0;
    qreal shadowOffsetY = 3;
    bool operator==(const ProfileAvatarLook&) const = default;
};

// Pure sizing and text rules of the brand logo and the avatars, shared with QML.
class BrandMetrics : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit BrandMetrics(QObject* parent = nullptr) : QObject(parent) {}

    // Size of the "KAVRO" word beside the icon: 0.54 × logo size, kept within 11..18.
    Q_INVOKABLE static qreal logoTextSize(qreal logoSize);
    // First visible character of the name in upper case; "U" for an empty name.
    Q_INVOKABLE static QString avatarInitial(const QString& name);
    // What an avatar photo is: "fallback", "data" or "network".
    Q_INVOKABLE static QString avatarPhotoKind(const QString& photoUrl);
    // A "data:" photo as a URL QML can show, or empty when its Base64 or picture is unusable.
    Q_INVOKABLE static QString avatarDataSource(const QString& photoUrl);
    // A viewer profile's avatar of diameter `size`; selected wins over kids.
    Q_INVOKABLE static kavro::ProfileAvatarLook profileAvatarLook(const kavro::AccountProfile& profile, qreal size,
                                                                  bool isSelected);
};

}  // namespace kavro
