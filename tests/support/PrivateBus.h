#pragma once

// A D-Bus session bus of the test's own (dbus-daemon), so bus tests neither need nor touch the
// desktop's.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

class PrivateBus {
public:
    ~PrivateBus();

    // Empty when the daemon runs, else why not.
    QString start();
    QString address() const { return m_address; }
    // A new connection to it under `name` (each name is one client of the bus).
    QDBusConnection connect(const QString& name) const;

private:
    QProcess m_daemon;
    QString m_address;
};
