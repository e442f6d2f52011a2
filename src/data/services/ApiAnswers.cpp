/*
 * Turns answer bytes into JSON, picks typed values out of it, and encodes what goes into requests.
 * The accessors return references into the parsed answer, so that answer must stay alive while
 * they are used.
 */
#include "ApiAnswers.h"

#include <QUrl>

#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>

#include <algorithm>
#include <limits>

namespace json = boost::json;

namespace kavro::api {

using namespace jsontext;

std::optional<json::value> parseBody(const QByteArray& body, Decoding decoding, QString* error) {
    QByteArray text = body;
    if (decoding == Decoding::Safe) {
        // The service may write these non-JSON numbers; the replacement is textual on purpose.
        text.replace(": Infinity", ": 999999");
        // The pattern above does not match a minus sign, so this case needs its own. `"x": NaN`
        // becomes `"x": null`, which the readers built on find() treat as absent.
        text.replace(": -Infinity", ": -999999");
        text.replace(": NaN", ": null");
    }
    boost::system::error_code ec;
    // With an error code given, malformed text is reported through it instead of by an exception.
    json::value value = json::parse(json::string_view(text.constData(), size_t(text.size())), ec);
    if (ec) {
        if (error)
            *error = QStringLiteral("respuesta no válida del servidor (%1)").arg(QString::fromStdString(ec.message()));
        return std::nullopt;
    }
    return value;
}

const json::object& asObject(const json::value& value) {
    if (!value.is_object())
        throw JsonShapeError(kUnexpectedAnswer);
    return value.get_object();
}

const json::array& listOrEmpty(const json::object& object, std::string_view key) {
    // Static, so the returned reference stays valid after the call.
    static const json::array empty;
    const json::value* v = find(object, key);
    if (!v)
        return empty;
    if (!v->is_array())
        throw JsonShapeError(kUnexpectedAnswer);
    return v->get_array();
}

const json::array& requiredList(const json::object& object, std::string_view key) {
    // Unlike listOrEmpty, an absent or null key throws here, so a missing list is not mistaken for
    // an empty one.
    const json::value* v = object.if_contains(key);
    if (!v || !v->is_array())
        throw JsonShapeError(kUnexpectedAnswer);
    return v->get_array();
}

std::optional<int> truncatedInt(const json::object& object, std::string_view key) {
    const json::value* v = find(object, key);
    if (!v || !v->is_number())
        return std::nullopt;
    // Clamped before narrowing, so 3000000000 gives 2147483647.
    return int(std::clamp<qint64>(truncatedNumber(*v), std::numeric_limits<int>::min(),
                                  std::numeric_limits<int>::max()));
}

QString encodeComponent(const QString& value) {
    // These five characters are left as they are: "a b!" becomes "a%20b!", while encodeSegment
    // gives "a%20b%21".
    return QString::fromLatin1(QUrl::toPercentEncoding(value, "!*'()"));
}

// A slash becomes "%2F", so an identifier cannot add a path level.
QString encodeSegment(const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); }

QByteArray bodyBytes(const json::object& body) { return QByteArray::fromStdString(json::serialize(body)); }

}  // namespace kavro::api
