#pragma once

// Helpers shared by every record reader and writer: the "text form" of a JSON value, integer
// tests, list and string conversion, and ISO 8601 date-times with microseconds.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/string.hpp>
#include <boost/json/value.hpp>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace kavro {

// A value of an unexpected JSON type made a whole record (or answer) unreadable.
class JsonShapeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An immutable JSON object shared by copies of a record; compares by value. Give it an object
// on the default heap (not on a parser's arena).
class SharedJsonObject {
public:
    SharedJsonObject() = default;
    explicit SharedJsonObject(boost::json::object object)
        : m_object(std::make_shared<const boost::json::object>(std::move(object))) {}
    const boost::json::object& get() const;
    const boost::json::object& operator*() const { return get(); }
    const boost::json::object* operator->() const { return &get(); }
    bool operator==(const SharedJsonObject& other) const;

private:
    std::shared_ptr<const boost::json::object> m_object;
};

// A date-time that keeps the microseconds below QDateTime's millisecond.
struct PreciseDateTime {
    QDateTime dateTime;
    int microsecond = 0;  // 0..999, added to dateTime's milliseconds

    PreciseDateTime() = default;
    PreciseDateTime(QDateTime value, int micro = 0) : dateTime(std::move(value)), microsecond(micro) {}
    static PreciseDateTime now() { return PreciseDateTime(QDateTime::currentDateTime()); }
    bool operator==(const PreciseDateTime& other) const {
        return dateTime == other.dateTime && dateTime.timeSpec() == other.dateTime.timeSpec() &&
               microsecond == other.microsecond;
    }
};

namespace jsontext {

// The text form of a JSON value: a string unchanged; an integer as its digits; any other number
// as the shortest decimal that reads back to it, with ".0" when integral (8 -> "8", 8.0 ->
// "8.0"); booleans as "true"/"false"; null as "null"; objects and lists as compact JSON text.
QString textForm(const boost::json::value& value);

// Text form of object[key]; nullopt when the key is absent or null.
std::optional<QString> optText(const boost::json::object& object, std::string_view key);
// The first of two keys that yields a text.
std::optional<QString> optText(const boost::json::object& object, std::string_view key,
                               std::string_view alternative);

// Text form of every element, in order (a null element becomes "null").
QStringList textList(const boost::json::array& array);

// A JSON number written without fraction or exponent.
bool isInteger(const boost::json::value& value);
// object[key] when it is such an integer, clamped to the int range.
std::optional<int> optInteger(const boost::json::object& object, std::string_view key);
// A number truncated toward zero and clamped to 64 bits; requires value.is_number().
qint64 truncatedNumber(const boost::json::value& value);

// true only for a JSON true.
bool isTrue(const boost::json::object& object, std::string_view key);

// object[key] when it is present, not null; nullptr otherwise.
const boost::json::value* find(const boost::json::object& object, std::string_view key);

QString toQString(const boost::json::string& string);
QString toQString(std::string_view utf8);
boost::json::string toJsonString(const QString& text);
boost::json::value toJson(const std::optional<QString>& text);  // null or string
boost::json::array toJsonArray(const QStringList& texts);
boost::json::value toJson(const std::optional<QStringList>& texts);  // null or list

// ISO 8601 date-time: date, "T" or a blank, time with optional seconds and fraction, optional "Z"
// or numeric offset. With an offset the result is UTC; without, local time. Date-only reads as
// local midnight. nullopt when unreadable, and when an offset moves the instant outside the
// years 1 to 9999 (formatIsoDateTime could not write it back).
std::optional<PreciseDateTime> parseIsoDateTime(const QString& text);
// Extended form with milliseconds (and microseconds when not zero); "Z" for UTC, nothing for
// local time; other offsets are written as UTC.
QString formatIsoDateTime(const PreciseDateTime& value);
// Reads object[key] as a date-time from its text form; now (local) when absent or unreadable.
PreciseDateTime dateTimeOrNow(const boost::json::object& object, std::string_view key);

}  // namespace jsontext
}  // namespace kavro
