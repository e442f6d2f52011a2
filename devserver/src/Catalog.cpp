/*
 * Turns seed JSON into an in-memory catalog and answers lookups, listings, searches and JSON
 * bodies from it. fromSeed does all the filling: it generates the part links of each title,
 * indexes them by link and by Telegram chat and message, and keeps the entry's JSON as a ready
 * answer body. The query methods only read, and the pointers they return lead into the catalog's
 * own containers, so they must not outlive it. Title searches and genre filters compare normalised
 * text, so case and accents don't matter. Picture links keep a placeholder until wire fills in the
 * base address for one answer.
 */
#include "Catalog.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <stdexcept>

namespace json = boost::json;

namespace kavro::devserver {

namespace {

// The .invalid top-level domain is reserved and never resolves, so links under kCdn work as
// identifiers to look up with findRef.
constexpr const char* kCdn = "https://cdn.kavro.invalid/";
constexpr const char* kTelegramHost = "https://t.me/c/";

// A missing key and a value that is not a string both give an empty string, so callers need only
// one check.
std::string str(const json::object& o, const char* key) {
    if (const auto* v = o.if_contains(key); v && v->is_string()) return std::string(v->get_string());
    return {};
}

// Takes a null pointer so that if_contains results can be passed straight in. Text goes through
// stoi, which reads leading digits: "2019-2021" gives 2019.
int intOf(const json::value* v) {
    if (!v) return 0;
    if (v->is_int64()) return static_cast<int>(v->get_int64());
    if (v->is_string()) {
        try {
            return std::stoi(std::string(v->get_string()));
        } catch (...) {
        }
    }
    // Reached for other JSON types and for text that stoi rejects as non-numeric or too large;
    // pictures() treats a year of 0 as unknown.
    return 0;
}

// 32-bit FNV-1a, reduced to 0..359. It depends on the bytes alone, so a title keeps its colour
// between runs. Reading them as unsigned char keeps accented UTF-8 bytes from being sign-extended,
// and the unsigned multiplication wraps by design.
unsigned hueOf(const std::string& s) {
    unsigned h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h % 360;
}

// The season label of an entry: "temporada", else "season"; the number is its first digit run.
int seasonNumberOf(const json::object& o) {
    // "Temporada 2 (2021)" gives 2, because the loop stops at the first non-digit after a digit. A
    // label without digits gives 0, which pictures() shows as no season.
    std::string label = str(o, "temporada");
    if (label.empty()) label = str(o, "season");
    std::string digits;
    for (char c : label) {
        if (c >= '0' && c <= '9') digits += c;
        else if (!digits.empty()) break;
    }
    return digits.empty() ? 0 : std::stoi(digits);
}

// The 6 is the length of "media/": "{base}/media/posters/x.webp" becomes "posters/x.webp". A value
// without that folder gives an empty string, and pictures() skips it.
std::string pictureRelative(const std::string& value) {
    const auto pos = value.find("media/");
    return pos == std::string::npos ? std::string() : value.substr(pos + 6);
}

// rfind with position 0 tests for a prefix only, so a token further inside the value stays as it
// is.
std::string replaceBase(const std::string& value, const std::string& baseUrl) {
    static const std::string token = "{base}";
    if (value.rfind(token, 0) == 0) return baseUrl + value.substr(token.size());
    return value;
}

}  // namespace

// Form D splits an accented letter into the base letter and a combining mark, which the loop then
// drops; without that step a precomposed "ó" would survive. "  Ciencia   Ficción " becomes
// "ciencia ficcion", as simplified() also collapses inner spaces.
std::string Catalog::normalise(const std::string& text) {
    QString s = QString::fromUtf8(text).trimmed().toLower().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    }
    return out.simplified().toStdString();
}

// Matches exactly, unlike the type reading in fromSeed: "Movie" or "serie" gives nullopt rather
// than a default.
std::optional<Kind> Catalog::parseKind(const std::string& s) {
    if (s == "movie") return Kind::Movie;
    if (s == "series") return Kind::Series;
    if (s == "anime") return Kind::Anime;
    return std::nullopt;
}

// Keeps 20 of the 40 hex digits of the SHA-1. pictures() names the thumbnail files with it, so a
// lookup must hash exactly the same ref text.
std::string Catalog::thumbKey(const std::string& ref) {
    return QCryptographicHash::hash(QByteArray::fromStdString(ref), QCryptographicHash::Sha1)
        .toHex()
        .left(20)
        .toStdString();
}

Catalog Catalog::fromSeed(const std::string& jsonText) {
    json::value root = json::parse(jsonText);
    const auto& obj = root.as_object();
    const std::string chat = str(obj, "telegram_chat");
    // One counter runs across all titles, which keeps every Telegram link unique. Adding a
    // Telegram part early in the seed therefore shifts the message numbers of all later ones.
    int nextMessage = 101;

    Catalog c;
    for (const auto& entry : obj.at("titles").as_array()) {
        json::object o = entry.as_object();
        json::object dev;
        // The generation hints are copied out first and then erased, so they never appear in the
        // answer body built from o.
        if (auto* d = o.if_contains("_dev"); d && d->is_object()) dev = d->as_object();
        o.erase("_dev");

        Title t;
        if (auto* id = o.if_contains("_id")) t.id = std::string(id->as_string());
        else t.id = std::to_string(o.at("id").as_int64());
        t.title = std::string(o.at("title").as_string());
        t.titleKey = normalise(t.title);
        std::string type = normalise(str(o, "type"));
        // "serie" is tested first, so a type naming both serie and anime becomes Series. A missing
        // or unknown type falls back to Movie.
        t.kind = type.find("serie") != std::string::npos ? Kind::Series
                 : type.find("anime") != std::string::npos ? Kind::Anime
                                                           : Kind::Movie;
        if (auto* g = o.if_contains("genres"); g && g->is_array()) {
            for (const auto& x : g->as_array()) t.genres.emplace_back(x.as_string());
        } else if (auto* gs = o.if_contains("genre"); gs && gs->is_string()) {
            QString all = QString::fromUtf8(gs->as_string().c_str());
            for (const QString& part : all.split(QLatin1Char(',')))
                t.genres.push_back(part.trimmed().toStdString());
        }
        t.year = intOf(o.if_contains("year"));
        t.seasonNumber = t.kind == Kind::Movie ? 0 : seasonNumberOf(o);
        if (auto* v = dev.if_contains("kids")) t.kids = v->as_bool();
        if (auto* v = dev.if_contains("featured")) t.featured = v->as_bool();
        if (auto* v = dev.if_contains("views")) t.views = v->as_int64();
        const bool telegram = dev.contains("telegram") && dev.at("telegram").as_bool();
        // "episodes" wins over "parts", and an entry with neither gets a single part.
        const int count = static_cast<int>(dev.contains("episodes") ? dev.at("episodes").as_int64()
                                           : dev.contains("parts")  ? dev.at("parts").as_int64()
                                                                    : 1);
        if (auto* caps = dev.if_contains("captions"))
            for (const auto& x : caps->as_array()) t.captions.emplace_back(x.as_string());
        std::string defaultClip = t.kind == Kind::Movie ? "mp4" : "mkv";
        if (auto* v = dev.if_contains("clip")) defaultClip = std::string(v->as_string());

        // Makes count parts for one quality, registers each in the catalog maps and returns their
        // links in order. It reads t.id, t.captions and defaultClip by reference, so these must be
        // set before the first call.
        auto makeParts = [&](const std::string& quality) {
            std::vector<std::string> refs;
            for (int i = 0; i < count; ++i) {
                PartRef p;
                p.titleId = t.id;
                p.index = i;
                p.quality = quality;
                p.clip = quality.find("1080") != std::string::npos ? "mp4"
                         : quality.empty()                          ? defaultClip
                                                                    : "mkv";
                // There may be fewer captions than parts; the parts beyond them keep an empty
                // caption.
                if (i < static_cast<int>(t.captions.size())) p.caption = t.captions[static_cast<size_t>(i)];
                if (telegram) {
                    p.telegram = true;
                    p.chat = chat;
                    p.message = std::to_string(nextMessage++);
                    p.ref = kTelegramHost + p.chat + "/" + p.message;
                    c.m_telegram[p.chat + "/" + p.message] = p.ref;
                } else {
                    // The title id keeps links of different titles apart: part 1 of id 7 ends in
                    // "7/parte-1" without a quality and in "7/720p-1" for 720p.
                    p.ref = kCdn + t.id + "/" + (quality.empty() ? std::string("parte") : quality) + "-" +
                            std::to_string(i + 1);
                }
                refs.push_back(p.ref);
                c.m_refs[p.ref] = p;
            }
            return refs;
        };

        // Each quality gets its own full set of parts, so 2 qualities of 3 episodes register 6
        // links. t.partes keeps the first non-empty set, which makes the first label the default.
        if (auto* q = dev.if_contains("qualities"); q && !q->as_array().empty()) {
            json::object calidades;
            for (const auto& label : q->as_array()) {
                const std::string l(label.as_string());
                auto refs = makeParts(l);
                json::array arr;
                for (const auto& r : refs) arr.emplace_back(r);
                calidades[l] = json::object{{"partes", arr}};
                if (t.partes.empty()) t.partes = refs;
            }
            o["calidades"] = calidades;
        } else {
            t.partes = makeParts({});
        }
        // Replaces any list the seed carried, so the links in the answer are the ones findRef
        // knows.
        json::array partes;
        for (const auto& r : t.partes) partes.emplace_back(r);
        o["partes"] = partes;
        t.wire = std::move(o);

        // The parts are already registered here, but the exception discards the local catalog c,
        // so no half-built one is returned.
        if (c.m_byId.count(t.id)) throw std::runtime_error("duplicate id " + t.id);
        // Stores the position the title is about to take. An index stays valid when the vector
        // reallocates; a pointer would not.
        c.m_byId[t.id] = c.m_titles.size();
        c.m_titles.push_back(std::move(t));
    }
    return c;
}

const Title* Catalog::find(const std::string& id) const {
    auto it = m_byId.find(id);
    return it == m_byId.end() ? nullptr : &m_titles[it->second];
}

const PartRef* Catalog::findRef(const std::string& ref) const {
    auto it = m_refs.find(ref);
    return it == m_refs.end() ? nullptr : &it->second;
}

// Strips the four characters of "-100", so "-1001234" and "1234" find the same part. The first map
// gives the link, and findRef turns that into the part.
const PartRef* Catalog::findTelegram(const std::string& chat, const std::string& message) const {
    std::string c = chat;
    if (c.rfind("-100", 0) == 0) c = c.substr(4);
    auto it = m_telegram.find(c + "/" + message);
    return it == m_telegram.end() ? nullptr : findRef(it->second);
}

// An empty genre switches that filter off, and kids = false means no restriction, not titles for
// adults only. Results keep seed order.
std::vector<const Title*> Catalog::list(Kind kind, const std::string& genre, bool kids) const {
    const std::string g = normalise(genre);
    std::vector<const Title*> out;
    for (const auto& t : m_titles) {
        if (t.kind != kind || (kids && !t.kids)) continue;
        if (!g.empty() && std::none_of(t.genres.begin(), t.genres.end(),
                                       [&](const std::string& x) { return normalise(x) == g; }))
            continue;
        out.push_back(&t);
    }
    return out;
}

std::vector<const Title*> Catalog::search(const std::string& query, std::optional<Kind> kind, bool kids) const {
    const std::string q = normalise(query);
    std::vector<const Title*> out;
    for (const auto& t : m_titles) {
        if ((kind && t.kind != *kind) || (kids && !t.kids)) continue;
        // Titles match on any substring but genres only as a whole: "dra" finds the title
        // "Dragón", not the genre "Drama". An empty query is found in every title, so it returns
        // all that pass the filters.
        bool hit = t.titleKey.find(q) != std::string::npos;
        for (const auto& g : t.genres) hit = hit || normalise(g) == q;
        if (hit) out.push_back(&t);
    }
    return out;
}

std::vector<const Title*> Catalog::hero(bool kids) const {
    std::vector<const Title*> out;
    for (const auto& t : m_titles)
        if (t.featured && (!kids || t.kids)) out.push_back(&t);
    // Only the kids view has a fallback: with no featured kids title it takes the first five kids
    // titles in seed order.
    if (kids && out.empty()) {
        for (const auto& t : m_titles)
            if (t.kids && out.size() < 5) out.push_back(&t);
    }
    return out;
}

std::vector<const Title*> Catalog::top10(bool kids) const {
    std::vector<const Title*> all;
    for (const auto& t : m_titles)
        if (!kids || t.kids) all.push_back(&t);
    // The stable sort leaves titles with equal views in seed order. The descending order also
    // matters below, where the first season met is the one kept.
    std::stable_sort(all.begin(), all.end(), [](const Title* a, const Title* b) { return a->views > b->views; });
    // One entry per show: the most watched season stands for it.
    std::vector<const Title*> out;
    for (const auto* t : all) {
        if (out.size() == 10) break;
        if (t->kind != Kind::Movie &&
            std::any_of(out.begin(), out.end(), [&](const Title* o) { return o->titleKey == t->titleKey; }))
            continue;
        out.push_back(t);
    }
    return out;
}

// Series and anime entries with the same normalised title count as one show, and t itself is among
// the results when it belongs to this catalog. Entries without a season number sort first, as 0.
std::vector<const Title*> Catalog::seasonsOf(const Title& t) const {
    std::vector<const Title*> out;
    if (t.kind == Kind::Movie) return out;
    for (const auto& x : m_titles)
        if (x.kind != Kind::Movie && x.titleKey == t.titleKey) out.push_back(&x);
    std::stable_sort(out.begin(), out.end(),
                     [](const Title* a, const Title* b) { return a->seasonNumber < b->seasonNumber; });
    return out;
}

std::vector<std::string> Catalog::genres() const {
    std::vector<std::string> out;
    for (const auto& t : m_titles)
        for (const auto& g : t.genres)
            if (std::find(out.begin(), out.end(), g) == out.end()) out.push_back(g);
    // Sorting on the normalised form places "Época" among the words with e instead of after z.
    std::sort(out.begin(), out.end(),
              [](const std::string& a, const std::string& b) { return normalise(a) < normalise(b); });
    return out;
}

std::vector<PictureSpec> Catalog::pictures() const {
    std::vector<PictureSpec> out;
    for (const auto& t : m_titles) {
        // Hashing titleKey gives all seasons of a show the same hue.
        const unsigned hue = hueOf(t.titleKey);
        std::string line = t.year ? std::to_string(t.year) : std::string();
        if (t.seasonNumber > 0) line = "Temporada " + std::to_string(t.seasonNumber) + (line.empty() ? "" : " · " + line);
        for (const char* key : {"image_url", "poster", "banner_url"}) {
            const std::string rel = pictureRelative(str(t.wire, key));
            if (rel.empty()) continue;
            const auto shape = std::string(key) == "banner_url" ? PictureSpec::Banner : PictureSpec::Poster;
            out.push_back({rel, shape, t.title, line, hue});
        }
    }
    for (const auto& [ref, p] : m_refs) {
        // Never null: fromSeed gives each part the id of its own title, and that title is stored
        // before the catalog is returned.
        const Title* t = find(p.titleId);
        std::string line = (t->kind == Kind::Movie ? "Parte " : "Episodio ") + std::to_string(p.index + 1);
        if (!p.caption.empty()) line += " · " + p.caption;
        if (!p.quality.empty()) line += " · " + p.quality;
        out.push_back({"thumbs/" + thumbKey(ref) + ".jpg", PictureSpec::Thumb, t->title, line, hueOf(t->titleKey)});
    }
    return out;
}

// Works on a copy, so the stored body keeps its "{base}" token and the next call can use another
// address.
json::object Catalog::wire(const Title& t, const std::string& baseUrl) const {
    json::object o = t.wire;
    for (const char* key : {"image_url", "poster", "banner_url"}) {
        if (auto* v = o.if_contains(key); v && v->is_string()) *v = replaceBase(std::string(v->get_string()), baseUrl);
    }
    return o;
}

json::array Catalog::episodes(const Title& t, const std::string& baseUrl) const {
    (void)baseUrl;
    json::array out;
    if (t.captions.empty()) return out;  // the client then lists the parts itself
    for (size_t i = 0; i < t.partes.size(); ++i) {
        const auto& ref = t.partes[i];
        const auto* p = findRef(ref);
        json::object e;
        e["index"] = static_cast<std::int64_t>(i + 1);
        if (p && !p->caption.empty()) e["caption"] = p->caption;
        else e["title"] = "Episodio " + std::to_string(i + 1);
        // Both spellings of the link key occur in the service's answers.
        e[i % 2 == 0 ? "url" : "raw_url"] = ref;
        e["duration"] = "01:00";
        // The link travels inside a query string, so it uses the URL-safe alphabet, with - and _
        // in place of + and /.
        e["thumbnail"] = "/thumb?url=" +
                         QByteArray::fromStdString(ref).toBase64(QByteArray::Base64UrlEncoding).toStdString();
        out.push_back(std::move(e));
    }
    return out;
}

}  // namespace kavro::devserver
