/*
 * Reads and writes account profiles as JSON and holds the table of built-in avatars. fromJson
 * begins with the defaults of the struct and replaces what the object gives; toJson writes the
 * same five keys back. The avatar field is a preset id, which getPresetById looks up in the table.
 */
#include "AccountProfile.h"

namespace json = boost::json;

namespace kavro {

using namespace jsontext;

// A missing or null text keeps its default, such as "Usuario" for the name, while an empty string
// replaces it. A numeric id 7 is taken as "7". An absent or unreadable created_at becomes the
// current time.
AccountProfile AccountProfile::fromJson(const json::object& object) {
    AccountProfile p;
    if (auto v = optText(object, "id"))
        p.id = std::move(*v);
    if (auto v = optText(object, "name"))
        p.name = std::move(*v);
    if (auto v = optText(object, "avatar"))
        p.avatar = std::move(*v);
    p.isKids = isTrue(object, "is_kids");
    p.createdAt = dateTimeOrNow(object, "created_at");
    return p;
}

json::object AccountProfile::toJson() const {
    json::object o;
    // The object keeps insertion order, so the order of these calls is the order in the output.
    o.reserve(5);
    o.emplace("id", toJsonString(id));
    o.emplace("name", toJsonString(name));
    o.emplace("avatar", toJsonString(avatar));
    o.emplace("is_kids", isKids);
    o.emplace("created_at", toJsonString(formatIsoDateTime(createdAt)));
    return o;
}

const QList<ProfileAvatarPreset>& AccountProfile::presets() {
    // Built once and kept, so the references getPresetById returns stay valid. Profiles store the
    // ids, so a renamed one sends them to the first row.
    static const QList<ProfileAvatarPreset> list = {
        {QStringLiteral("horus_gold"), QStringLiteral("Horus Dorado"),
         {QColor::fromRgba(0xFFFFE066), QColor::fromRgba(0xFFD4AF37), QColor::fromRgba(0xFF8C6D15)},
         QStringLiteral("crown"), false},
        {QStringLiteral("amun_cyan"), QStringLiteral("Amun Neón"),
         {QColor::fromRgba(0xFF00E5FF), QColor::fromRgba(0xFF007AFF), QColor::fromRgba(0xFF0044B2)},
         QStringLiteral("sparkles"), false},
        {QStringLiteral("anubis_purple"), QStringLiteral("Anubis Púrpura"),
         {QColor::fromRgba(0xFFD080FF), QColor::fromRgba(0xFF8E2DE2), QColor::fromRgba(0xFF4A00E0)},
         QStringLiteral("moon"), false},
        {QStringLiteral("bastet_pink"), QStringLiteral("Bastet Carmín"),
         {QColor::fromRgba(0xFFFF6584), QColor::fromRgba(0xFFFF2A6D), QColor::fromRgba(0xFFB5074B)},
         QStringLiteral("heart"), false},
        {QStringLiteral("osiris_emerald"), QStringLiteral("Osiris Esmeralda"),
         {QColor::fromRgba(0xFF00F2FE), QColor::fromRgba(0xFF4FACFE), QColor::fromRgba(0xFF0072B2)},
         QStringLiteral("shield"), false},
        {QStringLiteral("ra_solar"), QStringLiteral("Ra Solar"),
         {QColor::fromRgba(0xFFFFB347), QColor::fromRgba(0xFFFF7E40), QColor::fromRgba(0xFFFF3366)},
         QStringLiteral("sun"), false},
        {QStringLiteral("kids_sparkle"), QStringLiteral("Mundo Niños"),
         {QColor::fromRgba(0xFFFF6FD8), QColor::fromRgba(0xFF3813C2), QColor::fromRgba(0xFF10E7FF)},
         QStringLiteral("gamepad-2"), true},
    };
    return list;
}

const ProfileAvatarPreset& AccountProfile::getPresetById(const QString& id) {
    const auto& list = presets();
    for (const ProfileAvatarPreset& p : list)
        if (p.id == id)
            return p;
    // The table is never empty, which first() requires.
    return list.first();
}

}  // namespace kavro
