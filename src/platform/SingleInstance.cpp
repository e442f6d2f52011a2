#include "SingleInstance.h"

#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <unistd.h>

namespace kavro {

namespace {
constexpr QByteArrayView kRaise = "raise\n";
constexpr int kAnswerTimeoutMs = 1000;
}  // namespace

SingleInstance::SingleInstance(QString socketPath, QObject* parent) : QObject(parent), m_path(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultSocketPath() {
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(QStringLiteral("kavro-instance"));
    return QDir::temp().filePath(QStringLiteral("kavro-instance-%1").arg(::getuid()));
}

bool SingleInstance::claim() {
    if (m_server)
        return true;
    {
        QLocalSocket other;
        other.connectToServer(m_path);
        if (other.waitForConnected(kAnswerTimeoutMs)) {
            other.write(kRaise.data(), kRaise.size());
            other.waitForBytesWritten(kAnswerTimeoutMs);
            other.disconnectFromServer();
            return false;
        }
    }
    // Nobody answers: what is left at the path is a crashed run's socket.
    QLocalServer::removeServer(m_path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequest);
    if (!m_server->listen(m_path)) {
        // Without the socket the app still runs; a second start then opens a second window.
        qWarning().noquote() << "kavro: no se pudo abrir" << m_path << ":" << m_server->errorString();
    }
    return true;
}

void SingleInstance::readRequest() {
    while (QLocalSocket* peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        QPointer<QLocalSocket> guard(peer);
        connect(peer, &QLocalSocket::readyRead, this, [this, guard] {
            if (!guard)
                return;
            // One short line is all a start sends; anything else is not ours to act on.
            if (guard->bytesAvailable() > kRaise.size()) {
                guard->abort();
                return;
            }
            if (!guard->canReadLine())
                return;
            if (guard->readLine() == kRaise.toByteArray())
                Q_EMIT raiseRequested();
            guard->disconnectFromServer();
        });
    }
}

}  // namespace kavro
