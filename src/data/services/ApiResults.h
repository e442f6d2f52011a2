#pragma once

// The values the service client reports besides records: the profile mutations' error and the
// result of the device actions.

#include <QString>
#include <QVariantMap>

#include <memory>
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

// One sign-in shared by several checks (a page polls its QR session and its device code, and
// may check a pasted token, all at once): the first check that succeeds stores its token, and
// any check answering after it, or after close(), stores nothing and reports no user. Copies
// share the state; a default-made one is a sign-in of its own.
class SignInOnce {
public:
    // True for the one caller that may complete the sign-in.
    bool claim() {
        if (*m_done)
            return false;
        *m_done = true;
        return true;
    }
    // No check may complete from now on (the page asking left).
    void close() { *m_done = true; }
    bool isDone() const { return *m_done; }

private:
    std::shared_ptr<bool> m_done = std::make_shared<bool>(false);
};

}  // namespace kavro
