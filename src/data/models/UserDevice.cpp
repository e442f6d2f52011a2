/*
 * Reads an account's device from JSON, writes it back and turns its kind and last activity into
 * display texts. Reading accepts activity times as Unix numbers or text and falls back to the
 * current time; writing produces ISO 8601 text. Reading lowers the device type because the label
 * and icon choices compare exact lower-case words.
 */
#include "UserDevice.h"

#include <cmath>

namespace json = boost::json;

namespace kavro {

using namespace jsontext;

namespace {

// Values above this are milliseconds; below, seconds (the year 1976 in milliseconds, 8307 in
// seconds).
constexpr double kMillisecondsThreshold = 200000000000.0;

std::optional<QDateTime> fromUnixNumber(double value) {
    // NaN would pass both comparisons below and reach the integer cast, which is undefined for it.
    if (!std::isfinite(value))
        return std::nullopt;
    // 1700000000 is taken as seconds and becomes 1700000000000; 1700000000000 is already above the
    // threshold and stays. Negative values count as seconds.
    const double ms = std::trunc(value > kMillisecondsThreshold ? value : value * 1000.0);
    if (std::fabs(ms) > 8.0e15)  // beyond what a date can hold
        return std::nullopt;
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::LocalTime);
    if (!dt.isValid())
        return std::nullopt;
    return dt;
}

std::optional<QDateTime> fromUnixNumber(const json::value& v) {
    // Signed integers are scaled in 64-bit arithmetic; other numbers go through double. The
    // argument must be a number, which both callers ensure.
    if (v.is_int64()) {
        const std::int64_t i = v.get_int64();
        if (i > std::int64_t(kMillisecondsThreshold))
            return fromUnixNumber(double(i));
        // Same lower limit as the double version, since this times 1000 is -8.0e15. With the upper
        // test above, it also keeps the multiplication from overflowing.
        if (i < -8000000000000LL)
            return std::nullopt;
        const QDateTime dt = QDateTime::fromMSecsSinceEpoch(i * 1000, Qt::LocalTime);
        return dt.isValid() ? std::optional(dt) : std::nullopt;
    }
    return fromUnixNumber(v.to_number<double>());
}

QDateTime readLastActive(const json::object& object) {
    const json::value* v = find(object, "last_active");
    if (v && v->is_number()) {
        if (auto dt = fromUnixNumber(*v))
            return *dt;
    } else if (v && v->is_string()) {
        const QString text = toQString(v->get_string());
        // The microseconds are dropped here, as lastActive holds milliseconds. A text with an
        // offset gives a UTC time, while the numeric forms give local time.
        if (auto parsed = parseIsoDateTime(text))
            return parsed->dateTime;
        bool ok = false;
        // Integers are tried before decimals. "1700000000" takes this path, while "1700000000.5"
        // fails it and is read as a double, giving 1700000000500 ms.
        const qint64 integer = text.trimmed().toLongLong(&ok);
        if (ok) {
            if (auto dt = fromUnixNumber(json::value(integer)))
                return *dt;
        } else {
            const double number = text.trimmed().toDouble(&ok);
            if (ok)
                if (auto dt = fromUnixNumber(number))
                    return *dt;
        }
    }
    // Reached when the key is absent or null, has another type, or holds a value that gives no
    // valid date.
    return QDateTime::currentDateTime();
}

}  // namespace

UserDevice UserDevice::fromJson(const json::object& object) {
    UserDevice d;
    d.deviceId = optText(object, "device_id").value_or(QString());
    if (auto name = optText(object, "device_name"))
        d.deviceName = std::move(*name);
    if (auto type = optText(object, "device_type"))
        d.deviceType = type->toLower();
    d.lastActive = readLastActive(object);
    d.isCurrent = isTrue(object, "is_current");
    return d;
}

json::object UserDevice::toJson() const {
    json::object o;
    o.reserve(5);
    o.emplace("device_id", toJsonString(deviceId));
    o.emplace("device_name", toJsonString(deviceName));
    o.emplace("device_type", toJsonString(deviceType));
    // A time that arrived as a number is written as text, which readLastActive accepts as well.
    o.emplace("last_active", toJsonString(formatIsoDateTime(PreciseDateTime(lastActive))));
    o.emplace("is_current", isCurrent);
    return o;
}

QString UserDevice::typeLabel() const {
    if (deviceType == u"tv")
        return QStringLiteral("Smart TV");
    if (deviceType == u"desktop")
        return QStringLiteral("Computadora");
    if (deviceType == u"tablet")
        return QStringLiteral("Tablet");
    if (deviceType == u"mobile")
        return QStringLiteral("Teléfono Móvil");
    if (deviceType == u"web")
        return QStringLiteral("Navegador Web");
    return QStringLiteral("Dispositivo");
}

// Tests the same kinds as typeLabel; a new kind needs a branch in both, or it gets the generic
// text or icon.
QString UserDevice::deviceIcon() const {
    if (deviceType == u"tv")
        return QStringLiteral("tv");
    if (deviceType == u"desktop")
        return QStringLiteral("laptop");
    if (deviceType == u"tablet")
        return QStringLiteral("tablet");
    if (deviceType == u"mobile")
        return QStringLiteral("smartphone");
    if (deviceType == u"web")
        return QStringLiteral("globe");
    return QStringLiteral("monitor-smartphone");
}

QString UserDevice::formattedLastActive(const QDateTime& now) const {
    if (isCurrent)
        return QStringLiteral("En uso ahora");
    // A lastActive later than now gives a negative number and so reads as moments ago.
    const qint64 seconds = lastActive.msecsTo(now) / 1000;
    if (seconds < 120)
        return QStringLiteral("Activo hace unos instantes");
    const qint64 minutes = seconds / 60;
    if (minutes <= 59)
        return QStringLiteral("Activo hace %1 %2").arg(minutes).arg(minutes == 1 ? u"minuto" : u"minutos");
    // Each unit is cut, not rounded: 239 minutes are 3 hours, and 47 hours are 1 day. From 7 full
    // days on, the date is shown.
    const qint64 hours = minutes / 60;
    if (hours <= 23)
        return QStringLiteral("Activo hace %1 %2").arg(hours).arg(hours == 1 ? u"hora" : u"horas");
    const qint64 days = hours / 24;
    if (days <= 6)
        return QStringLiteral("Activo hace %1 %2").arg(days).arg(days == 1 ? u"día" : u"días");
    // Formatted in lastActive's own time zone, so a UTC value shows the UTC date.
    return QStringLiteral("Última actividad: ") + lastActive.toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace kavro
