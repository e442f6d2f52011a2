/*
 * Declares the account operations as coroutines over one shared transport. Unreadable answers come
 * back as an empty optional, an empty list or an unsuccessful ActionResult.
 */
#pragma once

// Sign-in (pasted token, Telegram QR session, activation code) and the account's devices.

#include "ApiResults.h"
#include "data/models/UserDevice.h"
#include "data/models/UserProfile.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <boost/json/object.hpp>

#include <optional>

namespace kavro::api {

class Transport;

class AccountClient {
public:
    explicit AccountClient(Transport& transport) : m_transport(transport) {}

    // Checks running side by side must be given copies of one SignInOnce; with the default
    // argument, each call would be free to save its own token.
    QCoro::Task<std::optional<UserProfile>> validateToken(QString token, SignInOnce signIn = {});
    QCoro::Task<std::optional<UserProfile>> getCurrentUser();
    QCoro::Task<std::optional<boost::json::object>> generateTelegramQrSession();
    QCoro::Task<std::optional<UserProfile>> checkTelegramQrSession(QString sessionId, SignInOnce signIn = {});
    QCoro::Task<std::optional<boost::json::object>> generateActivationCode();
    QCoro::Task<std::optional<UserProfile>> checkActivationCode(QString code, SignInOnce signIn = {});
    QCoro::Task<ActionResult> linkDeviceWithCode(QString code, QString deviceName, QString deviceType);
    QCoro::Task<QList<UserDevice>> getDevices();
    QCoro::Task<ActionResult> revokeDevice(QString deviceId);
    QCoro::Task<void> syncCurrentDeviceInfo();

private:
    QCoro::Task<std::optional<boost::json::object>> generateSession(QString path);
    QCoro::Task<std::optional<UserProfile>> checkSignInSession(QString pathAndQuery, SignInOnce signIn);

    // Not owned: the transport must outlive this client and any of its tasks still waiting, since
    // they use it again after resuming.
    Transport& m_transport;
};

}  // namespace kavro::api
