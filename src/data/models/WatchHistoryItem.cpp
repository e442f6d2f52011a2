/*
 * Converts watch records between JSON and WatchHistoryItem and derives the progress figures from
 * position and duration. Reading is strict about the two times, where a wrong type rejects the
 * record, and lenient about genres, where it leaves the list empty.
 */
#include "WatchHistoryItem.h"

#include <algorithm>
#include <limits>

namespace json = boost::json;

namespace kavro {

using namespace jsontext;

namespace {

qint64 millisOf(const json::object& object, std::string_view key) {
    const json::value* v = find(object, key);
    if (!v)
        return 0;
    if (!v->is_number())
        throw JsonShapeError(std::string(key) + " is not a number");
    return truncatedNumber(*v);
}

}  // namespace

WatchHistoryItem WatchHistoryItem::fromJson(const json::object& object) {
    WatchHistoryItem h;
    h.mediaId = optText(object, "mediaId").value_or(QString());
    if (auto v = optText(object, "title"))
        h.title = std::move(*v);
    if (auto v = optText(object, "type"))
        h.type = std::move(*v);
    h.imageUrl = optText(object, "imageUrl");
    h.bannerUrl = optText(object, "bannerUrl");
    h.episodeTitle = optText(object, "episodeTitle");
    h.rawUrl = optText(object, "rawUrl").value_or(QString());
    h.positionMillis = millisOf(object, "positionMillis");
    h.durationMillis = millisOf(object, "durationMillis");
    // Anything but an array, null included, is passed over and leaves the genres empty.
    const json::value* genres = object.if_contains("genres");
    if (genres && genres->is_array())
        h.genres = textList(genres->get_array());
    h.updatedAt = dateTimeOrNow(object, "updatedAt");
    return h;
}

json::object WatchHistoryItem::toJson() const {
    json::object o;
    o.reserve(11);
    o.emplace("mediaId", toJsonString(mediaId));
    o.emplace("title", toJsonString(title));
    o.emplace("type", toJsonString(type));
    // The namespace is spelled out because, inside this method, a plain toJson would find the
    // member and hide the helper.
    o.emplace("imageUrl", jsontext::toJson(imageUrl));
    o.emplace("bannerUrl", jsontext::toJson(bannerUrl));
    o.emplace("episodeTitle", jsontext::toJson(episodeTitle));
    o.emplace("rawUrl", toJsonString(rawUrl));
    o.emplace("positionMillis", positionMillis);
    o.emplace("durationMillis", durationMillis);
    o.emplace("genres", toJsonArray(genres));
    o.emplace("updatedAt", toJsonString(formatIsoDateTime(updatedAt)));
    return o;
}

double WatchHistoryItem::progress() const {
    // Covers a zero duration, which would divide by zero, and a negative one.
    if (durationMillis < 1)
        return 0.0;
    // 30000 of 120000 gives 0.25; a position past the end gives 1 and a negative one gives 0.
    return std::clamp(double(positionMillis) / double(durationMillis), 0.0, 1.0);
}

qint64 WatchHistoryItem::remainingDuration() const {
    // The reader accepts any 64-bit value, so the difference may not fit: it saturates.
    qint64 remaining = 0;
    // Overflow needs operands of opposite sign. With the largest duration and position -1 the true
    // difference is too big, so the maximum is returned; with the signs the other way round it is
    // far below zero, so the result is 0.
    if (__builtin_sub_overflow(durationMillis, positionMillis, &remaining))
        return durationMillis > positionMillis ? std::numeric_limits<qint64>::max() : 0;
    return std::max<qint64>(0, remaining);
}

}  // namespace kavro
