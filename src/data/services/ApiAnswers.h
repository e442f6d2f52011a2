#pragma once

// Reading the service's answers and writing its request addresses and bodies: shared by the
// transport and the per-area clients, never used outside the service client.
//
// Answers are read in two steps. parseBody() turns the bytes into JSON and never throws; a
// reader then takes the JSON apart with the record readers, which throw JsonShapeError where
// the shape makes the whole answer unreadable. decode() runs a reader and turns that into the
// operation's failure value, so no operation writes its own try/catch.

#include "data/models/JsonText.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <exception>
#include <optional>
#include <string_view>
#include <utility>

namespace kavro::api {

// Plain: strict JSON. Safe: the non-JSON numbers the service may write (": NaN", ": Infinity",
// ": -Infinity") are first replaced textually.
enum class Decoding { Plain, Safe };

// The body as JSON; nullopt (and the reason, in Spanish, in *error) when it is not JSON.
std::optional<boost::json::value> parseBody(const QByteArray& body, Decoding decoding, QString* error = nullptr);

// What `read` makes of `input`; `fallback` when there is no input or `read` throws on a shape
// it cannot use.
template <typename T, typename Input, typename Reader>
T decode(const std::optional<Input>& input, Reader&& read, T fallback) {
    if (!input)
        return fallback;
    try {
        return std::forward<Reader>(read)(*input);
    } catch (const std::exception&) {
        return fallback;
    }
}

// The text of an answer with an unexpected shape.
inline const char* const kUnexpectedAnswer = "respuesta inesperada del servidor";

// The value as an object; throws JsonShapeError otherwise.
const boost::json::object& asObject(const boost::json::value& value);
// object[key] as a list; an absent or null key is an empty list, any other value throws.
const boost::json::array& listOrEmpty(const boost::json::object& object, std::string_view key);
// object[key], which must be a list.
const boost::json::array& requiredList(const boost::json::object& object, std::string_view key);

// Every element read with `read`; throws when an element is not an object.
template <typename Record, typename Reader>
QList<Record> readObjects(const boost::json::array& list, Reader read) {
    QList<Record> records;
    records.reserve(qsizetype(list.size()));
    for (const boost::json::value& element : list) {
        if (!element.is_object())
            throw JsonShapeError(kUnexpectedAnswer);
        records.append(read(element.get_object()));
    }
    return records;
}

// answer[key] as a list of Record; throws when the answer is not an object or the list is
// missing or holds anything but objects.
template <typename Record>
QList<Record> readRecordList(const boost::json::value& answer, std::string_view key) {
    return readObjects<Record>(requiredList(asObject(answer), key), &Record::fromJson);
}

// object[key] truncated to an int (clamped); nullopt when absent or not a number.
std::optional<int> truncatedInt(const boost::json::object& object, std::string_view key);

// Values typed by the user go in a query as a URI component (like encodeURIComponent).
QString encodeComponent(const QString& value);
// Identifiers issued by the service go in a path as one segment each.
QString encodeSegment(const QString& value);

QByteArray bodyBytes(const boost::json::object& body);

}  // namespace kavro::api
