/*
 * Turns Boost.JSON values into Qt types and back for the model classes. Text is read through find,
 * which treats null like a missing key, and textForm, which gives a value of any kind a text; the
 * opt functions return nullopt so that callers can keep their defaults. Dates go through
 * parseIsoDateTime and formatIsoDateTime, which carry milliseconds in a QDateTime and the
 * remaining microseconds beside it.
 */
#include "JsonText.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <boost/json/serialize.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace json = boost::json;

namespace kavro {

const json::object& SharedJsonObject::get() const {
    static const json::object empty;
    return m_object ? *m_object : empty;
}

// The pointer test skips the deep comparison for shared objects. Through get(), holding nothing
// equals holding an empty object.
bool SharedJsonObject::operator==(const SharedJsonObject& other) const {
    return m_object == other.m_object || get() == other.get();
}

namespace jsontext {

namespace {

QString doubleText(double d) {
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    char buffer[64];
    const double magnitude = std::fabs(d);
    // to_chars without a precision gives the shortest text that reads back as the same number.
    // From 1e-6 up to just below 1e21 it is written without an exponent, so 5 becomes "5" and then
    // "5.0".
    const bool fixed = magnitude == 0.0 || (magnitude >= 1e-6 && magnitude < 1e21);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, d,
                                      fixed ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, int(result.ptr - buffer));
    if (fixed) {
        if (!text.contains(u'.'))
            text += QStringLiteral(".0");
    } else {
        // "1.5e-07" -> "1.5e-7": no leading zeros in the exponent.
        const qsizetype e = text.indexOf(u'e');
        qsizetype digits = e + 2;
        while (digits < text.size() - 1 && text.at(digits) == u'0')
            text.remove(digits, 1);
    }
    return text;
}

}  // namespace

QString toQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

QString toQString(const json::string& string) { return toQString(std::string_view(string)); }

json::string toJsonString(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    return json::string(std::string_view(utf8.constData(), size_t(utf8.size())));
}

QString textForm(const json::value& value) {
    switch (value.kind()) {
    case json::kind::string: return toQString(value.get_string());
    case json::kind::int64: return QString::number(value.get_int64());
    case json::kind::uint64: return QString::number(value.get_uint64());
    case json::kind::double_: return doubleText(value.get_double());
    case json::kind::bool_: return value.get_bool() ? QStringLiteral("true") : QStringLiteral("false");
    case json::kind::null: return QStringLiteral("null");
    case json::kind::object:
    case json::kind::array: return toQString(json::serialize(value));
    }
    return {};
}

const json::value* find(const json::object& object, std::string_view key) {
    const json::value* v = object.if_contains(key);
    return (v && !v->is_null()) ? v : nullptr;
}

std::optional<QString> optText(const json::object& object, std::string_view key) {
    if (const json::value* v = find(object, key))
        return textForm(*v);
    return std::nullopt;
}

// The alternative counts only when the first key is missing or null; an empty string under the
// first key wins.
std::optional<QString> optText(const json::object& object, std::string_view key, std::string_view alternative) {
    if (auto text = optText(object, key))
        return text;
    return optText(object, alternative);
}

// A null element becomes the text "null" instead of being dropped, so positions match the array.
QStringList textList(const json::array& array) {
    QStringList texts;
    texts.reserve(qsizetype(array.size()));
    for (const json::value& v : array)
        texts.append(textForm(v));
    return texts;
}

bool isInteger(const json::value& value) { return value.is_int64() || value.is_uint64(); }

// Takes whole-number kinds only: 5.0 and "5" give nullopt. Values outside int are clamped, so
// 3000000000 becomes 2147483647.
std::optional<int> optInteger(const json::object& object, std::string_view key) {
    const json::value* v = find(object, key);
    if (!v)
        return std::nullopt;
    if (v->is_int64()) {
        const std::int64_t i = v->get_int64();
        return int(std::clamp<std::int64_t>(i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (v->is_uint64())
        return std::numeric_limits<int>::max();
    return std::nullopt;
}

qint64 truncatedNumber(const json::value& value) {
    if (value.is_int64())
        return value.get_int64();
    if (value.is_uint64())
        return value.get_uint64() > std::uint64_t(std::numeric_limits<qint64>::max())
                   ? std::numeric_limits<qint64>::max()
                   : qint64(value.get_uint64());
    // The cast below is undefined for NaN and for values outside qint64, so these are sorted out
    // first. The bound is 2^63, since the largest qint64 has no exact double. 2.9 gives 2 and -2.9
    // gives -2.
    const double d = std::trunc(value.as_double());
    if (std::isnan(d))
        return 0;
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Strict: the number 1 and the text "true" count as false, like a missing key.
bool isTrue(const json::object& object, std::string_view key) {
    const json::value* v = object.if_contains(key);
    return v && v->is_bool() && v->get_bool();
}

// No text is written as an explicit null, which find reads back as missing.
json::value toJson(const std::optional<QString>& text) {
    if (!text)
        return nullptr;
    return toJsonString(*text);
}

json::array toJsonArray(const QStringList& texts) {
    json::array array;
    array.reserve(size_t(texts.size()));
    for (const QString& t : texts)
        array.emplace_back(toJsonString(t));
    return array;
}

json::value toJson(const std::optional<QStringList>& texts) {
    if (!texts)
        return nullptr;
    return toJsonArray(*texts);
}

std::optional<PreciseDateTime> parseIsoDateTime(const QString& text) {
    // Groups 1 to 3 are the date, 4 to 7 the time with its fraction, 8 the whole zone and 9 to 11
    // its sign, hours and minutes. Separators within date and time are optional, and a zone is
    // accepted only after a time.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-?(\d\d)-?(\d\d)(?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    const int hour = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    const int minute = m.captured(5).isEmpty() ? 0 : m.captured(5).toInt();
    const int second = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
    // Fractions beyond the microsecond are dropped.
    const QString fraction = (m.captured(7) + QStringLiteral("000000")).left(6);
    // Padding to six digits keeps the scale: "5" becomes "500000", half a second, and "1234567"
    // becomes 123456, split into 123 ms and 456 µs.
    const int micros = fraction.toInt();
    const QTime time(hour, minute, second, micros / 1000);
    if (!time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    // Without a zone the text means local time, and formatIsoDateTime writes such a value without
    // a "Z" again.
    if (zone.isEmpty())
        return PreciseDateTime(QDateTime(date, time, Qt::LocalTime), micros % 1000);
    QDateTime utc(date, time, Qt::UTC);
    if (!m.captured(9).isEmpty()) {
        const int offsetHours = m.captured(10).toInt();
        const int offsetMinutes = m.captured(11).isEmpty() ? 0 : m.captured(11).toInt();
        if (offsetMinutes > 59)
            return std::nullopt;
        // The written time is ahead of UTC for a plus sign, so the offset is taken off:
        // 10:00+02:00 moves back 7200 seconds to 08:00 UTC.
        const int sign = m.captured(9) == u"-" ? -1 : 1;
        utc = utc.addSecs(-sign * (offsetHours * 3600 + offsetMinutes * 60));
    }
    // The writer has four digits for the year; an offset that carries the instant past them
    // would be written back as text no reader takes.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return std::nullopt;
    return PreciseDateTime(utc, micros % 1000);
}

QString formatIsoDateTime(const PreciseDateTime& value) {
    const bool local = value.dateTime.timeSpec() == Qt::LocalTime;
    const QDateTime dt = local ? value.dateTime : value.dateTime.toUTC();
    QString text = dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // QDateTime stops at milliseconds; the rest follows as three padded digits, so 123 ms and 45
    // µs give ".123045".
    if (value.microsecond != 0)
        text += QStringLiteral("%1").arg(value.microsecond, 3, 10, QChar(u'0'));
    if (!local)
        text += u'Z';
    return text;
}

// A missing, null or unreadable time gives the current one, so two reads of the same object can
// differ.
PreciseDateTime dateTimeOrNow(const json::object& object, std::string_view key) {
    if (const auto text = optText(object, key))
        if (auto parsed = parseIsoDateTime(*text))
            return *parsed;
    return PreciseDateTime::now();
}

}  // namespace jsontext
}  // namespace kavro
