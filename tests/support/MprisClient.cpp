/*
 * Builds each request as a raw method call to the player's bus name and object path, and unwraps
 * property replies from the D-Bus variant they travel in.
 */
#include "MprisClient.h"

#include "platform/mpris/MprisService.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusVariant>

QDBusMessage MprisClient::call(const QString& interface, const QString& method, const QVariantList& arguments) {
    QDBusMessage m = QDBusMessage::createMethodCall(QString::fromLatin1(kavro::MprisService::kServiceName),
                                                    QString::fromLatin1(kavro::MprisService::kObjectPath), interface, method);
    m.setArguments(arguments);
    return m_desktop.call(m, QDBus::BlockWithGui, 5000);
}

QVariant MprisClient::get(const QString& interface, const QString& property) {
    const QDBusMessage reply =
        call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, property});
    // An error reply, which is also what a timeout yields, ends as an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QVariantMap MprisClient::metadata() { return asMap(player(QStringLiteral("Metadata"))); }

QVariantMap MprisClient::asMap(const QVariant& value) {
    // A nested map comes off the bus still marshalled as a QDBusArgument and needs qdbus_cast; a
    // plain map goes through toMap().
    return value.canConvert<QDBusArgument>() ? qdbus_cast<QVariantMap>(value.value<QDBusArgument>()) : value.toMap();
}
