#pragma once

// The values the service client reports besides records: the profile mutations' error and the
// result of the device actions.

#include <QString>
#include <QVariantMap>

#include <optional>
#include <stdexcept>

namespace kavro {

// Raised by the profile mutations: the service's message, a fixed Spanish text, or the text of
// the network or decoding error. Never carries the access token.
class ApiError : public std::runtime_error {
public:
    explicit ApiError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Result of linkDeviceWithCode and revokeDevice.
struct ActionResult {
    bool success = false;
    QString message;                    // Spanish, shown to the user
    std::optional<QString> deviceName;  // successful link only

    // {"success", "message"[, "device_name"]}
    QVariantMap toVariantMap() const {
        QVariantMap map{{QStringLiteral("success"), success}, {QStringLiteral("message"), message}};
        if (deviceName)
            map.insert(QStringLiteral("device_name"), *deviceName);
        return map;
    }
};

}  // namespace kavro
