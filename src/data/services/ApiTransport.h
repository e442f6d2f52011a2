#pragma once

// The service client's lowest layer: the access token in the preferences, the headers in their
// order, one HTTP exchange with a total time-out, and the JSON fetch and write built on it.
// It knows nothing of what the endpoints mean; the per-area clients above it do.

#include "ApiAnswers.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QCoroTask>

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <chrono>
#include <optional>

class QNetworkAccessManager;

namespace kavro {

class PreferencesStore;

namespace api {

using Headers = QList<QPair<QByteArray, QByteArray>>;

struct HttpResponse {
    bool answered = false;  // an HTTP answer arrived in full within the time-out
    int status = 0;
    QByteArray body;
    QString error;          // why there is no answer (redacted)

    bool ok() const { return answered && status == 200; }
};

class Transport {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{20000};
    static constexpr std::chrono::milliseconds kDeviceSyncTimeout{5000};
    static constexpr auto kTokenKey = "kavro_auth_token";

    Transport(QNetworkAccessManager* network, PreferencesStore& preferences);

    std::chrono::milliseconds requestTimeout = kDefaultTimeout;
    std::chrono::milliseconds deviceSyncTimeout = kDeviceSyncTimeout;

    static QString userAgent();  // "KAVRO-Qt-Native/1.0.0"

    // ---- Access token (never cached in memory) ----
    QCoro::Task<std::optional<QString>> savedToken();
    QCoro::Task<bool> saveToken(QString token);
    QCoro::Task<bool> clearToken();
    // The token when one is stored and not empty.
    QCoro::Task<std::optional<QString>> presentToken();

    // Accept, User-Agent, X-API-Token.
    static Headers commonHeaders();
    static QPair<QByteArray, QByteArray> bearer(const QString& token);
    // Content-Type (with a body), Authorization (with a token), then the common three.
    static Headers requestHeaders(bool hasBody, const std::optional<QString>& token);

    // One exchange with the service (pathAndQuery is appended to the base URL, already encoded).
    // Redirects stay on the origin; cookies are neither sent nor kept. Never throws.
    QCoro::Task<HttpResponse> send(QByteArray method, QString pathAndQuery, Headers headers,
                                   std::optional<QByteArray> body, std::chrono::milliseconds timeout);
    // send() with requestHeaders() for the token and the JSON body.
    QCoro::Task<HttpResponse> request(QByteArray method, QString pathAndQuery, std::optional<QString> token,
                                      std::optional<boost::json::object> body, std::chrono::milliseconds timeout);
    // request() with the request time-out: the body of a status 200 answer.
    QCoro::Task<std::optional<QByteArray>> fetchBody(QByteArray method, QString pathAndQuery,
                                                     std::optional<QString> token,
                                                     std::optional<boost::json::object> body);
    // fetchBody, decoded; nullopt when there is no status 200 answer or it is not JSON.
    QCoro::Task<std::optional<boost::json::value>> fetchJson(QByteArray method, QString pathAndQuery,
                                                             std::optional<QString> token,
                                                             std::optional<boost::json::object> body,
                                                             Decoding decoding);
    // A GET with the stored token, decoded safely; nothing is sent without a token.
    QCoro::Task<std::optional<boost::json::value>> fetchSignedIn(QString pathAndQuery);
    // A write whose answer body is not read: true on status 200.
    QCoro::Task<bool> sendWrite(QByteArray method, QString pathAndQuery, QString token,
                                std::optional<boost::json::object> body);

    // Exchanges started and not yet over.
    int inFlight() const { return m_inFlight; }

private:
    QNetworkAccessManager* m_network;
    PreferencesStore& m_preferences;
    int m_inFlight = 0;
};

}  // namespace api
}  // namespace kavro
