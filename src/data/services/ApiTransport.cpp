/*
 * Carries a call from the area clients down to the network and turns the outcome into a value.
 * Calls narrow on the way back: send() yields an HttpResponse, fetchBody() keeps only the bytes of
 * a 200 answer, and fetchJson() parses those. fetchSignedIn() first reads the token from the
 * preferences, so a sign-out takes effect on the next call. The coroutines use members of the
 * Transport after they resume, so it must outlive any request still running.
 */
#include "ApiTransport.h"

#include "PreferencesStore.h"
#include "core/Redaction.h"
#include "core/constants/ApiConstants.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <QCoroNetworkReply>

#include <memory>

namespace kavro::api {

namespace {

bool isTransportError(QNetworkReply::NetworkError error) {
    // Errors that mean no complete HTTP answer; HTTP statuses map to the 2xx/3xx/4xx ranges.
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) ||
           error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolFailure;
}

// A coroutine waiting on a reply can resume inside that reply's own finished signal, so deletion
// is left to the event loop; a plain delete there would destroy the object while it is still
// emitting.
struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// Keeps "no body" apart from an empty one: send() picks the DELETE variant by it.
std::optional<QByteArray> bytesOf(const std::optional<boost::json::object>& body) {
    if (!body)
        return std::nullopt;
    return bodyBytes(*body);
}

}  // namespace

Transport::Transport(QNetworkAccessManager* network, PreferencesStore& preferences)
    : m_network(network), m_preferences(preferences) {}

QString Transport::userAgent() { return QStringLiteral("KAVRO-Qt-Native/1.0.0"); }

QCoro::Task<std::optional<QString>> Transport::savedToken() {
    co_return co_await m_preferences.getString(QString::fromLatin1(kTokenKey));
}

QCoro::Task<bool> Transport::saveToken(QString token) {
    co_return co_await m_preferences.setString(QString::fromLatin1(kTokenKey), token);
}

QCoro::Task<bool> Transport::clearToken() { co_return co_await m_preferences.remove(QString::fromLatin1(kTokenKey)); }

// Treats a stored empty string like a missing token, so no request goes out with a bare "Bearer "
// header.
QCoro::Task<std::optional<QString>> Transport::presentToken() {
    std::optional<QString> token = co_await savedToken();
    if (token && token->isEmpty())
        token.reset();
    co_return token;
}

Headers Transport::commonHeaders() {
    return {{"Accept", "application/json"},
            {"User-Agent", userAgent().toUtf8()},
            {"X-API-Token", ApiConstants::apiKey().toUtf8()}};
}

QPair<QByteArray, QByteArray> Transport::bearer(const QString& token) {
    return qMakePair(QByteArray("Authorization"), "Bearer " + token.toUtf8());
}

Headers Transport::requestHeaders(bool hasBody, const std::optional<QString>& token) {
    Headers headers;
    if (hasBody)
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (token)
        headers.append(bearer(*token));
    headers.append(commonHeaders());
    return headers;
}

QCoro::Task<HttpResponse> Transport::send(QByteArray method, QString pathAndQuery, Headers headers,
                                          std::optional<QByteArray> body, std::chrono::milliseconds timeout) {
    // The guard lowers the count on each early co_return below and also when the suspended
    // coroutine is destroyed, so the counter cannot drift.
    ++m_inFlight;
    const auto over = qScopeGuard([this] { --m_inFlight; });
    HttpResponse response;
    // StrictMode refuses a malformed address instead of repairing it, so callers have to
    // percent-encode their path parts first.
    const QUrl url = QUrl::fromEncoded((ApiConstants::baseUrl() + pathAndQuery).toUtf8(), QUrl::StrictMode);
    if (!url.isValid()) {
        response.error = QStringLiteral("dirección no válida");
        co_return response;
    }
    QNetworkRequest request(url);
    // Redirects only within the same origin, so the bearer token never travels elsewhere.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply* raw = nullptr;
    // A body passed with GET is dropped. DELETE uses the custom request only when it has a body,
    // and other methods without one send empty bytes.
    if (method == "GET")
        raw = m_network->get(request);
    else if (method == "DELETE" && !body)
        raw = m_network->deleteResource(request);
    else
        raw = m_network->sendCustomRequest(request, method, body.value_or(QByteArray()));
    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(raw);

    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    // The flag is set before abort() because abort() emits finished at once, which can resume the
    // coroutine and read the flag before this lambda returns.
    QObject::connect(&timer, &QTimer::timeout, raw, [&timedOut, raw] {
        timedOut = true;
        raw->abort();
    });
    timer.start(timeout);
    if (!raw->isFinished())
        co_await raw;
    timer.stop();

    // Tested before the reply's own error, since abort() leaves a cancellation error that would
    // otherwise hide the time-out.
    if (timedOut) {
        response.error = QStringLiteral("tiempo de espera agotado");
        co_return response;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Both tests are needed: a connection that breaks midway may already have a status 200 but an
    // incomplete body. A 404 also sets an error on the reply, yet one outside the transport range,
    // so it passes on as an answer with status 404.
    if (!status.isValid() || isTransportError(raw->error())) {
        // Qt's error text can quote the full request address, query included, hence the redaction.
        response.error = redactSecrets(raw->errorString());
        co_return response;
    }
    response.answered = true;
    response.status = status.toInt();
    response.body = raw->readAll();
    co_return response;
}

QCoro::Task<HttpResponse> Transport::request(QByteArray method, QString pathAndQuery, std::optional<QString> token,
                                             std::optional<boost::json::object> body,
                                             std::chrono::milliseconds timeout) {
    const Headers headers = requestHeaders(body.has_value(), token);
    const std::optional<QByteArray> bytes = bytesOf(body);
    co_return co_await send(method, pathAndQuery, headers, bytes, timeout);
}

// Time-outs, broken connections and statuses such as 204 or 404 all become nullopt here; a caller
// that must tell them apart needs request().
QCoro::Task<std::optional<QByteArray>> Transport::fetchBody(QByteArray method, QString pathAndQuery,
                                                            std::optional<QString> token,
                                                            std::optional<boost::json::object> body) {
    const HttpResponse r = co_await request(method, pathAndQuery, token, std::move(body), requestTimeout);
    if (!r.ok())
        co_return std::nullopt;
    co_return r.body;
}

QCoro::Task<std::optional<boost::json::value>> Transport::fetchJson(QByteArray method, QString pathAndQuery,
                                                                    std::optional<QString> token,
                                                                    std::optional<boost::json::object> body,
                                                                    Decoding decoding) {
    const std::optional<QByteArray> bytes = co_await fetchBody(method, pathAndQuery, token, std::move(body));
    if (!bytes)
        co_return std::nullopt;
    co_return parseBody(*bytes, decoding);
}

QCoro::Task<std::optional<boost::json::value>> Transport::fetchSignedIn(QString pathAndQuery) {
    const std::optional<QString> token = co_await presentToken();
    if (!token)
        co_return std::nullopt;
    co_return co_await fetchJson("GET", pathAndQuery, token, std::nullopt, Decoding::Safe);
}

QCoro::Task<bool> Transport::sendWrite(QByteArray method, QString pathAndQuery, QString token,
                                       std::optional<boost::json::object> body) {
    // An empty body with status 200 still holds a value, so it counts as success.
    const std::optional<QByteArray> answer = co_await fetchBody(method, pathAndQuery, token, std::move(body));
    co_return answer.has_value();
}

}  // namespace kavro::api
