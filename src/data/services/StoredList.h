#pragma once

#include <QList>
#include <QString>

#include <boost/json.hpp>

#include <optional>

namespace kavro::storedlist {

// A profile id that names a profile (the server is only told about changes of those).
inline bool hasProfile(const std::optional<QString>& id) { return id && !id->isEmpty(); }

// Preferences key of a per-profile list: "<prefix>_<id>", or the bare prefix without a profile.
inline QString key(const char* prefix, const std::optional<QString>& profileId) {
    QString key = QString::fromLatin1(prefix);
    if (hasProfile(profileId))
        key += u'_' + *profileId;
    return key;
}

// Stored text as JSON; nullopt when it is not JSON.
inline std::optional<boost::json::value> parse(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    boost::system::error_code ec;
    boost::json::value parsed = boost::json::parse(boost::json::string_view(bytes.constData(), size_t(bytes.size())), ec);
    if (ec)
        return std::nullopt;
    return parsed;
}

// A stored JSON array of records. Absent or empty text is an empty list; anything that cannot
// be read as a whole (bad JSON, not an array, one unreadable element) is nullopt.
template <typename Record>
std::optional<QList<Record>> decode(const std::optional<QString>& stored) {
    QList<Record> items;
    if (!stored || stored->isEmpty())
        return items;
    const std::optional<boost::json::value> parsed = parse(*stored);
    if (!parsed || !parsed->is_array())
        return std::nullopt;
    try {
        for (const boost::json::value& element : parsed->as_array()) {
            if (!element.is_object())
                return std::nullopt;
            items.append(Record::fromJson(element.as_object()));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return items;
}

template <typename Record>
QString encode(const QList<Record>& items) {
    boost::json::array array;
    array.reserve(size_t(items.size()));
    for (const auto& item : items)
        array.emplace_back(item.toJson());
    return QString::fromStdString(boost::json::serialize(array));
}

}  // namespace kavro::storedlist
