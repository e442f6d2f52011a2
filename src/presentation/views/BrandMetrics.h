#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace kavro {

// Pure sizing and text rules of the brand logo and the user avatar, shared with QML.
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
};

}  // namespace kavro
