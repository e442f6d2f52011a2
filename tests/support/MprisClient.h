#pragma once

// The desktop's side of the app's MPRIS player: calls and property reads over a bus connection.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class MprisClient {
public:
    static inline const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");

    explicit MprisClient(QDBusConnection desktop) : m_desktop(std::move(desktop)) {}

    // Waits for the answer with the event loop running, as the app answers on this thread.
    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {});
    bool ok(const QString& method, const QVariantList& arguments = {}) {
        return call(kPlayer, method, arguments).type() == QDBusMessage::ReplyMessage;
    }
    QVariant get(const QString& interface, const QString& property);
    QVariant player(const QString& property) { return get(kPlayer, property); }
    QVariantMap metadata();

    // A Metadata value as it comes off the bus.
    static QVariantMap asMap(const QVariant& value);

private:
    QDBusConnection m_desktop;
};
