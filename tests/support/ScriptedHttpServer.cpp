/*
 * Accepts loopback connections, gathers each one's bytes until a whole HTTP request is there,
 * records it and then picks an answer. The choice falls from the handler to the route table to the
 * fallback, and the chosen answer is written at once, after a delay, when a test releases it, or
 * not at all. Everything runs in socket and timer callbacks, so a client is served only while the
 * event loop turns. Call listen() before port() or baseUrl(), because the system picks the port at
 * that moment.
 */
#include "ScriptedHttpServer.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}  // namespace

// Cuts the target at the first '?': "/list?page=2" gives "/list". Routes and parked answers are
// matched on this form.
QByteArray RecordedRequest::path() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? target : target.left(q);
}

QUrlQuery RecordedRequest::query() const {
    const qsizetype q = target.indexOf('?');
    return q < 0 ? QUrlQuery() : QUrlQuery(QString::fromUtf8(target.mid(q + 1)));
}

// The first one received wins when a header is repeated. An empty result can also mean a header
// sent with no value; hasHeader() tells the two apart.
QByteArray RecordedRequest::header(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const {
    for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QList<QByteArray> RecordedRequest::headerNames() const {
    QList<QByteArray> names;
    for (const auto& [k, v] : headers)
        names << k;
    return names;
}

ScriptedHttpServer::ScriptedHttpServer(QObject* parent) : QObject(parent) {
    m_fallback.status = 404;
    m_fallback.body = R"({"error":"not found"})";
    connect(&m_server, &QTcpServer::newConnection, this, &ScriptedHttpServer::onNewConnection);
}

ScriptedHttpServer::~ScriptedHttpServer() = default;

// Port 0 asks the system for a free port, so test programs running side by side don't collide.
bool ScriptedHttpServer::listen() { return m_server.listen(QHostAddress::LocalHost, 0); }

quint16 ScriptedHttpServer::port() const { return m_server.serverPort(); }

QString ScriptedHttpServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void ScriptedHttpServer::on(const QByteArray& method, const QByteArray& path, const ScriptedResponse& response) {
    // The key looks like "GET /list" and is compared exactly, so the method's case counts and the
    // path must come without a query.
    const QByteArray key = method + ' ' + path;
    for (auto& route : m_routes) {
        if (route.first == key) {
            route.second = response;
            return;
        }
    }
    m_routes.append({key, response});
}

void ScriptedHttpServer::setHandler(std::function<std::optional<ScriptedResponse>(const RecordedRequest&)> handler) {
    m_handler = std::move(handler);
}

void ScriptedHttpServer::setFallback(const ScriptedResponse& response) { m_fallback = response; }

bool ScriptedHttpServer::waitForRequests(int count, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (requestCount() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        // qWait() runs the event loop, which is what lets this server receive the requests being
        // counted.
        QTest::qWait(5);
    }
    return true;
}

void ScriptedHttpServer::onNewConnection() {
    // One signal can stand for several waiting connections, so take them until none is left.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { handleSocket(socket); });
    }
}

void ScriptedHttpServer::handleSocket(QTcpSocket* socket) {
    // Accumulate until the head and the announced body are complete.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    // A request may arrive in several pieces. The unfinished part is kept on the socket itself, so
    // connections don't mix.
    socket->setProperty("buffer", buffer);
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    RecordedRequest request;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // Splitting at '\n' leaves a '\r' on each line, which trimmed() removes. value() gives an
    // empty array for a missing part instead of asserting.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    // The 4 is the length of the blank line's "\r\n\r\n". With the head ending at 100 and a length
    // of 20, the request is complete at 124 bytes. Without a Content-Length it is complete at the
    // blank line.
    if (buffer.size() - (headEnd + 4) < contentLength)
        return;
    request.body = buffer.mid(headEnd + 4, contentLength);
    socket->setProperty("buffer", QByteArray());
    // Recorded before it is answered, so waitForRequests() can return while the answer is still
    // delayed or parked.
    m_requests.append(request);
    Q_EMIT requestReceived(request);
    answer(socket, request);
}

void ScriptedHttpServer::answer(QTcpSocket* socket, const RecordedRequest& request) {
    std::optional<ScriptedResponse> response;
    if (m_handler)
        response = m_handler(request);
    if (!response) {
        const QByteArray key = request.method + ' ' + request.path();
        for (const auto& route : m_routes)
            if (route.first == key)
                response = route.second;
    }
    if (!response)
        response = m_fallback;
    // Tested before `hold`, so a response with both flags is never parked and can't be released.
    if (response->neverAnswer)
        return;
    if (response->hold) {
        // The answer is copied here, so changing the route later leaves the parked one as it was.
        Held held{socket, request.path(), *response};
        held.response.hold = false;
        m_held.append(held);
        return;
    }
    send(socket, *response);
}

// True means an entry left the list, even if its client had hung up and nothing was sent. That is
// why a loop calling this until it returns false comes to an end.
bool ScriptedHttpServer::releaseHeld(const QByteArray& path) {
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        if (!path.isEmpty() && m_held[i].path != path)
            continue;
        const Held held = m_held.takeAt(i);
        if (held.socket)
            send(held.socket, held.response);
        return true;
    }
    return false;
}

// Lets a test finish two requests for the same path in the order it chooses.
bool ScriptedHttpServer::releaseTagged(const QByteArray& tag) {
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        if (m_held[i].response.tag != tag)
            continue;
        const Held held = m_held.takeAt(i);
        if (held.socket)
            send(held.socket, held.response);
        return true;
    }
    return false;
}

void ScriptedHttpServer::send(QTcpSocket* socket, const ScriptedResponse& scripted) {
    const std::optional<ScriptedResponse> response = scripted;
    QByteArray out = "HTTP/1.1 " + QByteArray::number(response->status) + ' ' + reasonPhrase(response->status) + "\r\n";
    if (!response->contentType.isEmpty())
        out += "Content-Type: " + response->contentType + "\r\n";
    for (const auto& [k, v] : response->headers)
        out += k + ": " + v + "\r\n";
    out += "Content-Length: " + QByteArray::number(response->body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += response->body;

    // The socket deletes itself on disconnect, which can happen during the delay.
    QPointer<QTcpSocket> guarded(socket);
    auto write = [guarded, out] {
        if (!guarded)
            return;
        guarded->write(out);
        // Closes only after the bytes queued by write() have gone out.
        guarded->disconnectFromHost();
    };
    if (response->delayMs > 0)
        QTimer::singleShot(response->delayMs, socket, write);
    else
        write();
}
