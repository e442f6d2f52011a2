/*
 * Runs dbus-daemon as a child process and takes the bus address from the first line it prints, so
 * start() must succeed before connect() is used.
 */
#include "PrivateBus.h"

PrivateBus::~PrivateBus() {
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000))
            m_daemon.kill();
    }
}

QString PrivateBus::start() {
    // With --nofork the daemon stays this QProcess's own child, which the destructor can
    // terminate.
    m_daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!m_daemon.waitForStarted())
        return QStringLiteral("dbus-daemon missing: run scripts/bootstrap");
    // Waits for a whole line, since the address may arrive in pieces.
    while (!m_daemon.canReadLine())
        if (!m_daemon.waitForReadyRead(10000))
            return QStringLiteral("dbus-daemon printed no address");
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    return m_address.isEmpty() ? QStringLiteral("dbus-daemon printed an empty address") : QString();
}

QDBusConnection PrivateBus::connect(const QString& name) const { return QDBusConnection::connectToBus(m_address, name); }
