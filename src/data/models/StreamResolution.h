#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kavro {

// What ApiService::resolveStream gives for a stream reference: a playable URL, the plan-limit
// answer, or the failure value.
struct StreamResolution {
    Q_GADGET
    QML_VALUE_TYPE(streamResolution)
    Q_PROPERTY(QString streamUrl READ streamUrlText CONSTANT)
    Q_PROPERTY(bool planLimitReached MEMBER planLimitReached CONSTANT)
    Q_PROPERTY(QString message READ messageText CONSTANT)
public:
    std::optional<QString> streamUrl;   // absolute URL to open
    bool planLimitReached = false;      // the plan's daily views are used up
    std::optional<QString> message;     // plan-limit text from the service, or the failure text
    std::optional<int> dailyContent;
    std::optional<int> dailyContentCount;
    std::optional<int> remainingViews;
    std::optional<QString> planType;

    // No URL, no plan limit, message "No se pudo resolver el enlace de streaming de KAVRO.".
    static const StreamResolution& failure();

    QString streamUrlText() const { return streamUrl.value_or(QString()); }
    QString messageText() const { return message.value_or(QString()); }
    bool operator==(const StreamResolution&) const = default;
};

}  // namespace kavro
