/*
 * Signs a user in by pasted token, QR session or activation code, and manages the devices of the
 * account. Each operation sends its request through the shared transport, then hands the answer to
 * a reader from the anonymous namespace or a small lambda. The sign-in checks follow one order:
 * read the answer, claim the shared SignInOnce, and only then save the token. The link and revoke
 * actions instead need a token already present, and report their outcome as an ActionResult with a
 * Spanish message.
 */
#include "AccountClient.h"

#include "ApiTransport.h"
#include "core/Redaction.h"

namespace json = boost::json;

namespace kavro::api {

using namespace jsontext;

namespace {

// The user of a sign-in answer: "authenticated" true and a "user" object; nullopt otherwise.
std::optional<UserProfile> authenticatedUser(const json::value& answer) {
    // The shape errors thrown in this reader are caught by decode(), so callers get nullopt both
    // for a user who is not signed in and for a malformed answer.
    const json::object& o = asObject(answer);
    if (!isTrue(o, "authenticated"))
        return std::nullopt;
    const json::value* user = find(o, "user");
    if (!user)
        return std::nullopt;
    if (!user->is_object())
        throw JsonShapeError(kUnexpectedAnswer);
    return UserProfile::fromJson(user->get_object());
}

// Keeps the token beside its user, so that checkSignInSession can claim the sign-in before it
// stores anything.
struct SignedInSession {
    QString token;
    UserProfile user;
};

// A session check's answer once authenticated: its token and user; nullopt while pending or
// when either is missing.
std::optional<SignedInSession> authenticatedSession(const json::value& answer) {
    const json::object& o = asObject(answer);
    const json::value* status = o.if_contains("status");
    if (!status || !status->is_string() || status->get_string() != "authenticated")
        return std::nullopt;
    const json::value* token = find(o, "token");
    const json::value* user = find(o, "user");
    if (!token || !user || !token->is_string() || !user->is_object())
        return std::nullopt;
    return SignedInSession{toQString(token->get_string()), UserProfile::fromJson(user->get_object())};
}

// What a device action's answer means: `accepted` for status 200 with "success" true,
// `refused` for any other readable answer; no answer or an unreadable one is a connection error.
template <typename Accepted, typename Refused>
ActionResult deviceActionResult(const HttpResponse& r, const QString& connectionError, Accepted accepted,
                                Refused refused) {
    // The checks run from transport to content: no answer, not JSON, not an object, and last the
    // verdict of the service. Only the last step calls a callback, and it calls just one of them.
    if (!r.answered)
        return ActionResult{false, connectionError + r.error, {}};
    QString unreadable;
    const std::optional<json::value> answer = parseBody(r.body, Decoding::Safe, &unreadable);
    // The parser's reason ends up in a message for the user, so it goes through redactSecrets
    // first.
    if (!answer)
        return ActionResult{false, connectionError + redactSecrets(unreadable), {}};
    if (!answer->is_object())
        return ActionResult{false, connectionError + QString::fromUtf8(kUnexpectedAnswer), {}};
    const json::object& o = answer->get_object();
    // Both conditions are needed: a 200 answer with "success" false is still a refusal. The
    // callbacks receive a reference into the local answer, so they must copy what they return.
    return r.status == 200 && isTrue(o, "success") ? accepted(o) : refused(o);
}

}  // namespace

QCoro::Task<std::optional<UserProfile>> AccountClient::validateToken(QString token, SignInOnce signIn) {
    // The same trimmed text is sent and later saved, so the stored token is exactly the one the
    // service checked.
    const QString trimmed = token.trimmed();
    json::object body;
    body["token"] = toJsonString(trimmed);
    const std::optional<json::value> answer =
        co_await m_transport.fetchJson("POST", QStringLiteral("/api/auth/token"), std::nullopt, body, Decoding::Safe);
    // A missing answer, an unreadable one and an unauthenticated one all become nullopt here, and
    // none of them uses up the claim below.
    const std::optional<UserProfile> user = decode(answer, authenticatedUser, std::optional<UserProfile>());
    // Stored only once the answer proved readable, so a refused sign-in leaves nothing behind.
    if (!user || !signIn.claim())
        co_return std::nullopt;
    co_await m_transport.saveToken(trimmed);
    co_return user;
}

QCoro::Task<std::optional<UserProfile>> AccountClient::getCurrentUser() {
    const std::optional<json::value> answer = co_await m_transport.fetchSignedIn(QStringLiteral("/api/auth/check"));
    co_return decode(answer, authenticatedUser, std::optional<UserProfile>());
}

QCoro::Task<std::optional<json::object>> AccountClient::generateSession(QString path) {
    std::optional<json::value> answer =
        co_await m_transport.fetchJson("POST", path, std::nullopt, std::nullopt, Decoding::Plain);
    // The session object is passed on unchecked apart from being an object; its keys are left to
    // the caller.
    if (!answer || !answer->is_object())
        co_return std::nullopt;
    // Moves the object out of the local answer instead of copying it, which is why that variable
    // is not const.
    co_return std::move(answer->get_object());
}

QCoro::Task<std::optional<json::object>> AccountClient::generateTelegramQrSession() {
    co_return co_await generateSession(QStringLiteral("/api/auth/qr/generate"));
}

QCoro::Task<std::optional<json::object>> AccountClient::generateActivationCode() {
    co_return co_await generateSession(QStringLiteral("/api/auth/activate/code"));
}

// Both polled sign-ins end here, since their check answers have the same form; they differ only in
// the address.
QCoro::Task<std::optional<UserProfile>> AccountClient::checkSignInSession(QString pathAndQuery, SignInOnce signIn) {
    const std::optional<json::value> answer =
        co_await m_transport.fetchJson("GET", pathAndQuery, std::nullopt, std::nullopt, Decoding::Plain);
    const std::optional<SignedInSession> session =
        decode(answer, authenticatedSession, std::optional<SignedInSession>());
    // The session is tested before the claim because claim() marks the sign-in as done: in the
    // other order, the first pending poll would use it up and later checks could never succeed.
    // Claiming after the wait also means that, of two polls in flight, only the first to resume
    // with a session saves its token.
    if (!session || !signIn.claim())
        co_return std::nullopt;
    co_await m_transport.saveToken(session->token);
    co_return session->user;
}

QCoro::Task<std::optional<UserProfile>> AccountClient::checkTelegramQrSession(QString sessionId, SignInOnce signIn) {
    // Encoded so that the id stays one query value: "a&b" is sent as "a%26b" and cannot begin
    // another parameter.
    co_return co_await checkSignInSession(QStringLiteral("/api/auth/qr/check?session_id=") + encodeComponent(sessionId),
                                          std::move(signIn));
}

QCoro::Task<std::optional<UserProfile>> AccountClient::checkActivationCode(QString code, SignInOnce signIn) {
    co_return co_await checkSignInSession(QStringLiteral("/api/auth/activate/check?code=") + encodeComponent(code),
                                          std::move(signIn));
}

QCoro::Task<ActionResult> AccountClient::linkDeviceWithCode(QString code, QString deviceName, QString deviceType) {
    const std::optional<QString> token = co_await m_transport.presentToken();
    if (!token)
        co_return ActionResult{false, QStringLiteral("Debes iniciar sesión para vincular dispositivos"), {}};
    // Upper-cased before the prefix test, so " ab12 " and "kvr-ab12" both become "KVR-AB12" and
    // the prefix is not doubled.
    QString normalised = code.trimmed().toUpper();
    if (!normalised.startsWith(QStringLiteral("KVR-")))
        normalised.prepend(QStringLiteral("KVR-"));
    json::object body;
    body["code"] = toJsonString(normalised);
    // The token travels in the body and is also given to request() as its own argument.
    body["token"] = toJsonString(*token);
    body["device_name"] = toJsonString(deviceName);
    body["device_type"] = toJsonString(deviceType);
    const HttpResponse r = co_await m_transport.request("POST", QStringLiteral("/api/auth/activate/confirm"), token,
                                                        std::move(body), m_transport.requestTimeout);
    co_return deviceActionResult(
        r, QStringLiteral("Error de conexión al vincular el dispositivo: "),
        [&](const json::object& o) {
            // Shows the name the service reports, or else the one asked for. Capturing deviceName
            // by reference works because the callback runs before deviceActionResult returns.
            return ActionResult{
                true, QStringLiteral("¡Dispositivo vinculado exitosamente! La sesión se inició en tu pantalla."),
                optText(o, "device_name").value_or(deviceName)};
        },
        [](const json::object& o) {
            return ActionResult{false,
                                optText(o, "message", "error")
                                    .value_or(QStringLiteral(
                                        "Código inválido o expirado. Revisa la pantalla del dispositivo.")),
                                {}};
        });
}

QCoro::Task<QList<UserDevice>> AccountClient::getDevices() {
    const std::optional<json::value> answer = co_await m_transport.fetchSignedIn(QStringLiteral("/api/auth/devices"));
    // The list is read as a whole: one element that is not an object makes the reader throw, and
    // the result is an empty list, not a shorter one. An empty list can therefore also mean that
    // the request failed.
    co_return decode(answer, [](const json::value& a) { return readRecordList<UserDevice>(a, "devices"); },
                     QList<UserDevice>());
}

QCoro::Task<ActionResult> AccountClient::revokeDevice(QString deviceId) {
    const std::optional<QString> token = co_await m_transport.presentToken();
    if (!token)
        co_return ActionResult{false, QStringLiteral("Sesión no válida"), {}};
    json::object body;
    body["device_id"] = toJsonString(deviceId);
    body["token"] = toJsonString(*token);
    const HttpResponse r = co_await m_transport.request("POST", QStringLiteral("/api/auth/devices/revoke"), token,
                                                        std::move(body), m_transport.requestTimeout);
    co_return deviceActionResult(
        r, QStringLiteral("Error de conexión: "),
        [](const json::object& o) {
            // No device name is set, so toVariantMap() leaves that key out for a revocation.
            return ActionResult{
                true, optText(o, "message").value_or(QStringLiteral("Sesión remota cerrada exitosamente")), {}};
        },
        [](const json::object& o) {
            return ActionResult{
                false,
                optText(o, "error", "message").value_or(QStringLiteral("No se pudo cerrar la sesión del dispositivo")),
                {}};
        });
}

QCoro::Task<void> AccountClient::syncCurrentDeviceInfo() {
    const std::optional<QString> token = co_await m_transport.presentToken();
    if (!token)
        co_return;
    json::object body;
    body["token"] = toJsonString(*token);
    body["device_name"] = "Dispositivo KAVRO";
    body["device_type"] = "desktop";
    // The answer is dropped, so callers learn nothing of a refusal. This call has its own timeout
    // instead of the one used by the link and revoke actions.
    co_await m_transport.request("POST", QStringLiteral("/api/auth/devices/current"), token, std::move(body),
                                 m_transport.deviceSyncTimeout);
}

}  // namespace kavro::api
