/*
 * Sends one HTTP request at a time and hands back status, body and headers as a plain value, so
 * that tests read as straight-line code. The verb helpers end in send(), which adds the key, the
 * bearer token and the caller's headers, then spins a local event loop until the reply finishes.
 * The JSON helpers parse the body anew on each call and give empty values when it has another
 * shape. A Qt application object must exist before a request is sent.
 */
#pragma once

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <boost/json.hpp>

#include <optional>

// Plain HTTP calls to the demo service for its contract tests; waits for each answer.
struct HttpReply {
    int status = 0;  // 0: no HTTP answer (connection error)
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;

    // Returns the first match; an absent header and one with an empty value look the same.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [k, v] : headers)
            if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
        return {};
    }
    // The error_code overload doesn't throw, so an empty or broken body becomes a JSON null.
    boost::json::value json() const {
        boost::system::error_code ec;
        auto v = boost::json::parse(std::string_view(body.constData(), static_cast<size_t>(body.size())), ec);
        return ec ? boost::json::value() : v;
    }
    // A copy of the list under key (empty when absent), safe to iterate over.
    boost::json::array list(const char* key) const {
        auto o = object();
        auto* v = o.if_contains(key);
        return v && v->is_array() ? v->as_array() : boost::json::array();
    }
    boost::json::object object() const {
        auto v = json();
        return v.is_object() ? v.as_object() : boost::json::object();
    }
};

class HttpClient {
public:
    HttpClient(QString baseUrl, QString apiKey) : m_base(std::move(baseUrl)), m_apiKey(std::move(apiKey)) {}

    QString bearer;  // sent as "Authorization: Bearer …" when not empty
    bool sendApiKey = true;

    HttpReply get(const QString& path, const QList<QPair<QByteArray, QByteArray>>& extra = {}) {
        return send("GET", path, {}, extra);
    }
    HttpReply del(const QString& path) { return send("DELETE", path, {}, {}); }
    HttpReply post(const QString& path, const boost::json::value& body) {
        return send("POST", path, QByteArray::fromStdString(boost::json::serialize(body)),
                    {{"Content-Type", "application/json"}});
    }
    HttpReply put(const QString& path, const boost::json::value& body) {
        return send("PUT", path, QByteArray::fromStdString(boost::json::serialize(body)),
                    {{"Content-Type", "application/json"}});
    }
    HttpReply postRaw(const QString& path, const QByteArray& body,
                      const QList<QPair<QByteArray, QByteArray>>& extra = {}) {
        return send("POST", path, body, extra);
    }

    HttpReply send(const QByteArray& verb, const QString& path, const QByteArray& body,
                   const QList<QPair<QByteArray, QByteArray>>& extra) {
        QNetworkRequest req(QUrl(m_base + path));
        // Redirects are not followed, so a test sees a 303 itself and not the page it points to.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        req.setTransferTimeout(30000);
        if (sendApiKey) req.setRawHeader("X-API-Token", m_apiKey.toUtf8());
        if (!bearer.isEmpty()) req.setRawHeader("Authorization", "Bearer " + bearer.toUtf8());
        // Set last, so an extra header replaces one of the same name set above.
        for (const auto& [k, v] : extra) req.setRawHeader(k, v);
        QNetworkReply* reply = m_nam.sendCustomRequest(req, verb, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        HttpReply out;
        // Without an HTTP answer, for instance after the 30 s timeout, the attribute is invalid
        // and toInt() gives 0.
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.body = reply->readAll();
        out.headers = reply->rawHeaderPairs();
        out.error = reply->error();
        reply->deleteLater();
        return out;
    }

    static QString encode(const QString& s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

private:
    QNetworkAccessManager m_nam;
    QString m_base;
    QString m_apiKey;
};

// Accepts the null that if_contains() returns for a missing key. A missing key, a non-string and
// an empty string all give "", so a test for non-empty checks presence and type at once.
inline std::string str(const boost::json::value* v) {
    return v && v->is_string() ? std::string(v->get_string()) : std::string();
}
