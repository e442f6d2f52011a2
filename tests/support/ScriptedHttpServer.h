#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QTcpServer>
#include <QUrlQuery>

#include <functional>
#include <optional>

// A loopback HTTP/1.1 server for client tests: answers each request as scripted (any status,
// body, declared charset, delay, or no answer at all) and records what it received.
struct ScriptedResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;  // extra response headers
    int delayMs = 0;
    bool neverAnswer = false;  // keep the connection open and silent
    bool hold = false;         // park the answer until releaseHeld() sends it
    QByteArray tag;            // names a parked answer for releaseTagged()

    static ScriptedResponse json(const QByteArray& body, int status = 200) {
        ScriptedResponse r;
        r.status = status;
        r.body = body;
        return r;
    }
};

struct RecordedRequest {
    QByteArray method;
    QByteArray target;                              // path and query as sent
    QList<QPair<QByteArray, QByteArray>> headers;  // in the order received
    QByteArray body;

    QByteArray path() const;
    QUrlQuery query() const;
    QByteArray header(const QByteArray& name) const;  // case-insensitive, empty when absent
    bool hasHeader(const QByteArray& name) const;
    QList<QByteArray> headerNames() const;
};

class ScriptedHttpServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedHttpServer(QObject* parent = nullptr);
    ~ScriptedHttpServer() override;

    bool listen();
    quint16 port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // Scripted answer for one method and path (query ignored). Later calls replace earlier ones.
    void on(const QByteArray& method, const QByteArray& path, const ScriptedResponse& response);
    // Consulted before the table; return nullopt to fall through.
    void setHandler(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> handler);
    // Answer for anything unscripted (404 by default).
    void setFallback(const ScriptedResponse& response);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    void clearRequests() { m_requests.clear(); }
    // Waits (processing events) until at least `count` requests arrived.
    bool waitForRequests(int count, int timeoutMs = 5000);

    // Answers parked with `hold`: how many wait, and sending the oldest one for `path`
    // (any path when empty). False when none is parked.
    int heldCount() const { return int(m_held.size()); }
    bool releaseHeld(const QByteArray& path = {});
    // Sends the oldest parked answer scripted with this tag.
    bool releaseTagged(const QByteArray& tag);

Q_SIGNALS:
    void requestReceived(const RecordedRequest& request);

private:
    void onNewConnection();
    void handleSocket(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const RecordedRequest& request);
    void send(QTcpSocket* socket, const ScriptedResponse& response);

    struct Held {
        QPointer<QTcpSocket> socket;
        QByteArray path;
        ScriptedResponse response;
    };
    QList<Held> m_held;

    QTcpServer m_server;
    QList<RecordedRequest> m_requests;
    QList<QPair<QByteArray, ScriptedResponse>> m_routes;  // "METHOD path" -> response
    std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> m_handler;
    ScriptedResponse m_fallback;
};
