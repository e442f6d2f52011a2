/*
 * Reads catalog JSON into title, season and episode records, writes them back, and derives search
 * and display answers from a title. Reading a title also builds its seasons, and writing one nests
 * them again; episodes are converted separately, with an index supplied by the caller. Where a
 * reader knows two names for a key, the writer uses the one tried first, so written records read
 * back through the same path. Absent optional fields are written as null.
 */
#include "MediaItem.h"

namespace json = boost::json;

namespace kavro {

using namespace jsontext;

namespace {

// A missing key, null or another type gives nullopt, while an empty list gives a present, empty
// list. The writers keep that difference as null against [].
std::optional<QStringList> optTextList(const json::object& object, std::string_view key) {
    const json::value* v = object.if_contains(key);
    if (v && v->is_array())
        return textList(v->get_array());
    return std::nullopt;
}

// "episodesTotal" when it is an integer, else the length of a "partes" list, else 0.
int episodesTotalOf(const json::object& object) {
    // An explicit integer wins even when it is 0 or disagrees with the list. The text "12" is not
    // an integer, so beside two partes it gives 2.
    if (const auto total = optInteger(object, "episodesTotal"))
        return *total;
    const json::value* partes = object.if_contains("partes");
    if (partes && partes->is_array())
        return int(partes->get_array().size());
    return 0;
}

QString normalisedType(const std::optional<QString>& raw) {
    if (!raw)
        return QStringLiteral("movie");
    const QString lower = raw->toLower();
    // Substring tests on lower-case text, so "Miniserie" and "TV Series" both give "series". This
    // test comes first: "Serie anime" is a series, not an anime. Text matching neither test
    // becomes "movie".
    if (lower.contains(QStringLiteral("serie")))
        return QStringLiteral("series");
    if (lower.contains(QStringLiteral("anime")))
        return QStringLiteral("anime");
    return QStringLiteral("movie");
}

}  // namespace

// ---- Season ----

Season Season::fromJson(const json::object& object) {
    Season s;
    s.id = optText(object, "id", "_id").value_or(QString());
    s.season = optText(object, "season", "temporada").value_or(QString());
    // The member's default title survives only when both keys are absent or null; an empty string
    // is a text and replaces it.
    if (auto title = optText(object, "title", "name"))
        s.title = std::move(*title);
    s.episodesTotal = episodesTotalOf(object);
    s.partes = optTextList(object, "partes");
    s.isCurrent = isTrue(object, "is_current");
    return s;
}

json::object Season::toJson() const {
    json::object o;
    o.reserve(6);
    o.emplace("id", toJsonString(id));
    o.emplace("season", toJsonString(season));
    o.emplace("title", toJsonString(title));
    o.emplace("episodesTotal", episodesTotal);
    // The qualifier is needed: inside a member named toJson, the unqualified name finds the member
    // and hides the namespace functions.
    o.emplace("partes", jsontext::toJson(partes));
    o.emplace("is_current", isCurrent);
    return o;
}

// Both arguments replace the old values, so passing nullopt clears partes rather than keeping
// them.
Season Season::copyWith(int newEpisodesTotal, std::optional<QStringList> newPartes) const {
    Season s = *this;
    s.episodesTotal = newEpisodesTotal;
    s.partes = std::move(newPartes);
    return s;
}

// ---- Episode ----

Episode Episode::fromJson(const json::object& object, int fallbackIndex) {
    Episode e;
    e.caption = optText(object, "caption");
    e.rawUrl = optText(object, "raw_url", "url");
    // Trimming serves the title alone; the stored caption keeps its blanks. A caption of blanks
    // counts as none here, so the title falls to "title" and then to the numbered default.
    const QString trimmedCaption = e.caption ? e.caption->trimmed() : QString();
    if (!trimmedCaption.isEmpty())
        e.title = trimmedCaption;
    else if (auto title = optText(object, "title"))
        e.title = std::move(*title);
    else
        e.title = QStringLiteral("Episodio %1").arg(fallbackIndex);
    // Independent of the default title: with "index" 7, fallbackIndex 3 and no caption or title,
    // the episode has index 7 and is called "Episodio 3".
    e.index = optInteger(object, "index").value_or(fallbackIndex);
    e.duration = optText(object, "duration");
    e.thumbnail = optText(object, "thumbnail");
    e.streamUrl = optText(object, "stream_url");
    return e;
}

json::object Episode::toJson() const {
    json::object o;
    o.reserve(7);
    o.emplace("index", index);
    // On reading back, a non-blank caption decides the title again, so this key matters when there
    // is none.
    o.emplace("title", toJsonString(title));
    o.emplace("caption", jsontext::toJson(caption));
    o.emplace("duration", jsontext::toJson(duration));
    o.emplace("thumbnail", jsontext::toJson(thumbnail));
    o.emplace("stream_url", jsontext::toJson(streamUrl));
    o.emplace("raw_url", jsontext::toJson(rawUrl));
    return o;
}

// ---- MediaItem ----

MediaItem MediaItem::fromJson(const json::object& object) {
    MediaItem m;
    // A title prefers "_id" and a season prefers "id"; each writer uses its own first choice.
    m.id = optText(object, "_id", "id").value_or(QString());
    if (auto title = optText(object, "title"))
        m.title = std::move(*title);
    m.year = optText(object, "year");
    m.rating = optText(object, "rating");
    m.synopsis = optText(object, "synopsis");

    const json::value* genres = object.if_contains("genres");
    const json::value* genre = object.if_contains("genre");
    // A "genres" list wins even when empty, and its texts are not trimmed. Otherwise a "genre"
    // string is split: "Acción, Drama" gives "Acción" and "Drama", and an empty string gives one
    // empty genre.
    if (genres && genres->is_array()) {
        m.genres = textList(genres->get_array());
    } else if (genre && genre->is_string()) {
        // Empty pieces stay: "a,,b" has three genres.
        const QStringList pieces = toQString(genre->get_string()).split(u',');
        for (const QString& piece : pieces)
            m.genres.append(piece.trimmed());
    }

    m.type = normalisedType(optText(object, "type"));
    m.imageUrl = optText(object, "image_url", "poster");
    m.bannerUrl = optText(object, "banner_url");
    m.episodesTotal = episodesTotalOf(object);
    m.partes = optTextList(object, "partes");
    m.temporada = optText(object, "temporada", "season");

    const json::value* seasons = object.if_contains("seasons");
    if (seasons && seasons->is_array()) {
        // Elements that are not objects are skipped. The list is stored even if it ends up empty,
        // so it is written back as [] and not as null.
        QList<Season> list;
        for (const json::value& element : seasons->get_array())
            if (element.is_object())
                list.append(Season::fromJson(element.get_object()));
        m.seasons = std::move(list);
    }

    // An integer total wins over the count, even when it is 0. The count covers the seasons kept
    // above: two objects and a number give 2. Without a total, an empty or missing list leaves the
    // default of 1.
    if (const auto total = optInteger(object, "seasonsTotal"))
        m.seasonsTotal = *total;
    else if (const auto legacy = optInteger(object, "seasons_total"))
        m.seasonsTotal = *legacy;
    else if (m.seasons && !m.seasons->isEmpty())
        m.seasonsTotal = int(m.seasons->size());

    const json::value* calidades = object.if_contains("calidades");
    if (calidades && calidades->is_object())
        // A copy on the default heap: the source may live in a short-lived arena.
        m.calidades = SharedJsonObject(json::object(calidades->get_object(), json::storage_ptr()));
    return m;
}

json::object MediaItem::toJson() const {
    json::object o;
    // Matches the number of keys written below; adjust it when adding one.
    o.reserve(15);
    o.emplace("_id", toJsonString(id));
    o.emplace("title", toJsonString(title));
    o.emplace("year", jsontext::toJson(year));
    o.emplace("rating", jsontext::toJson(rating));
    o.emplace("synopsis", jsontext::toJson(synopsis));
    o.emplace("genres", toJsonArray(genres));
    o.emplace("type", toJsonString(type));
    o.emplace("image_url", jsontext::toJson(imageUrl));
    o.emplace("banner_url", jsontext::toJson(bannerUrl));
    o.emplace("episodesTotal", episodesTotal);
    o.emplace("partes", jsontext::toJson(partes));
    o.emplace("temporada", jsontext::toJson(temporada));
    o.emplace("seasonsTotal", seasonsTotal);
    if (seasons) {
        json::array list;
        // Sized first so that appending seasons does not reallocate the array.
        list.reserve(size_t(seasons->size()));
        for (const Season& s : *seasons)
            list.emplace_back(s.toJson());
        o.emplace("seasons", std::move(list));
    } else {
        o.emplace("seasons", nullptr);
    }
    // The object is copied into the result, so the shared one stays unchanged when the caller
    // edits the JSON.
    if (calidades)
        o.emplace("calidades", calidades->get());
    else
        o.emplace("calidades", nullptr);
    return o;
}

bool MediaItem::isAnimated() const {
    if (type == u"anime")
        return true;
    // Keywords must be lower case, because they are compared with lowered text. They match as
    // substrings: "animac" finds both "Animación" and "Animacion". The list is built once, on the
    // first call.
    static const QStringList keywords = {QStringLiteral("animac"), QStringLiteral("infantil"),
                                         QStringLiteral("cartoon"), QStringLiteral("anime"),
                                         QStringLiteral("kids")};
    const QString lowerTitle = title.toLower();
    // Lowered once up front instead of again for each keyword.
    QStringList lowerGenres;
    lowerGenres.reserve(genres.size());
    for (const QString& g : genres)
        lowerGenres.append(g.toLower());
    for (const QString& keyword : keywords) {
        if (lowerTitle.contains(keyword))
            return true;
        for (const QString& g : lowerGenres)
            if (g.contains(keyword))
                return true;
    }
    return false;
}

QStringList MediaItem::qualityKeys() const {
    QStringList keys;
    if (!calidades)
        return keys;
    // Boost.JSON objects iterate in insertion order, and the copy made in fromJson keeps it, so
    // the labels come out in source order.
    for (const auto& kv : calidades->get())
        keys.append(toQString(std::string_view(kv.key())));
    return keys;
}

QStringList MediaItem::qualityPartes(const QString& key) const {
    if (!calidades)
        return {};
    // Held in a named variable because the string_view below points into its bytes; a temporary
    // would leave the view dangling for later use.
    const QByteArray utf8 = key.toUtf8();
    const json::value* quality = calidades->get().if_contains(std::string_view(utf8.constData(), size_t(utf8.size())));
    // An entry such as {"HD": ["a"]}, a bare list, gives nothing; the list must sit in an object
    // under "partes".
    if (!quality || !quality->is_object())
        return {};
    const json::value* partes = quality->get_object().if_contains("partes");
    if (!partes || !partes->is_array())
        return {};
    return textList(partes->get_array());
}

// Wraps a copy of each season in a QVariant for the property system. An unset list and an empty
// one look the same to the reader.
QVariantList MediaItem::seasonsVariant() const {
    QVariantList list;
    if (seasons)
        for (const Season& s : *seasons)
            list.append(QVariant::fromValue(s));
    return list;
}

}  // namespace kavro
