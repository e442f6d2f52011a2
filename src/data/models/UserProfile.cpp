/*
 * Reads a signed-in user from JSON, writes it back under the same seven keys, and works out the
 * views left from the two daily counters. An absent or unusable counter takes its default, so it
 * does not cost the whole record.
 */
#include "UserProfile.h"

#include <algorithm>
#include <limits>

namespace json = boost::json;

namespace kavro {

using namespace jsontext;

namespace {

// A JSON number (truncated) or a string of decimal digits; anything else gives the default.
int counterOf(const json::object& object, std::string_view key, int fallback) {
    const json::value* v = find(object, key);
    if (!v)
        return fallback;
    if (v->is_number()) {
        const qint64 n = truncatedNumber(*v);
        // Clamped while still 64 bits wide: 3000000000 becomes 2147483647 instead of wrapping to a
        // negative count.
        return int(std::clamp<qint64>(n, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    if (v->is_string()) {
        const json::string& s = v->get_string();
        // toInt would accept a sign, so "-3" is turned away here; the empty test is needed because
        // all_of is true for no characters.
        if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return fallback;
        bool ok = false;
        const int n = toQString(s).toInt(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

}  // namespace

UserProfile UserProfile::fromJson(const json::object& user) {
    UserProfile p;
    // Assigned only when there is text, so the struct's own default name survives.
    if (auto v = optText(user, "first_name"))
        p.firstName = std::move(*v);
    p.username = optText(user, "username").value_or(QString());
    p.photoUrl = optText(user, "photo_url").value_or(QString());
    if (auto v = optText(user, "plan_type"))
        p.planType = v->toUpper();
    p.dailyContent = counterOf(user, "daily_content", 5);
    p.dailyContentCount = counterOf(user, "daily_content_count", 0);
    p.isVip = isTrue(user, "is_vip");
    return p;
}

json::object UserProfile::toJson() const {
    json::object o;
    o.reserve(7);
    o.emplace("first_name", toJsonString(firstName));
    o.emplace("username", toJsonString(username));
    o.emplace("photo_url", toJsonString(photoUrl));
    o.emplace("plan_type", toJsonString(planType));
    o.emplace("daily_content", dailyContent);
    o.emplace("daily_content_count", dailyContentCount);
    o.emplace("is_vip", isVip);
    return o;
}

int UserProfile::remainingViews() const {
    // Widened first, as the counters may hold any int; 5 allowed and 7 used gives -2, reported as
    // 0.
    const qint64 remaining = qint64(dailyContent) - qint64(dailyContentCount);
    return int(std::clamp<qint64>(remaining, 0, 999999));
}

}  // namespace kavro
