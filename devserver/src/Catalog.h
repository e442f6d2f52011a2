#pragma once

#include <boost/json.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kavro::devserver {

enum class Kind { Movie, Series, Anime };

// One playable part or episode of a catalog entry.
struct PartRef {
    std::string ref;        // what the catalog lists ("partes")
    std::string titleId;    // entry it belongs to
    int index = 0;          // 0-based position within its list
    std::string quality;    // "" when the entry has no qualities
    std::string clip;       // generated clip that plays it
    bool telegram = false;  // a private-channel message link, resolved only by /token
    std::string chat;       // telegram chat number (without -100)
    std::string message;    // telegram message number
    std::string caption;    // episode caption, when the seed names it
};

// A picture that the media generator paints.
struct PictureSpec {
    std::string relativePath;  // below the media folder, e.g. "posters/x.webp"
    enum Shape { Poster, Banner, Thumb } shape = Poster;
    std::string title;
    std::string subtitle;      // year, season or episode line
    unsigned hue = 0;          // 0..359, stable per title
};

struct Title {
    std::string id;
    std::string title;
    std::string titleKey;  // trimmed, lower case, accents removed
    Kind kind = Kind::Movie;
    std::vector<std::string> genres;  // display names
    int year = 0;
    int seasonNumber = 0;  // per-season entries only
    bool kids = false;
    bool featured = false;
    long long views = 0;
    std::vector<std::string> partes;
    std::vector<std::string> captions;
    boost::json::object wire;  // the answer body, picture URLs still holding "{base}"
};

class Catalog {
public:
    // Throws std::runtime_error when the seed cannot be read.
    static Catalog fromSeed(const std::string& jsonText);

    const std::vector<Title>& titles() const { return m_titles; }
    const Title* find(const std::string& id) const;
    const PartRef* findRef(const std::string& ref) const;
    // chat may carry the "-100" channel prefix.
    const PartRef* findTelegram(const std::string& chat, const std::string& message) const;

    std::vector<const Title*> list(Kind kind, const std::string& genre, bool kids) const;
    std::vector<const Title*> search(const std::string& query, std::optional<Kind> kind, bool kids) const;
    std::vector<const Title*> hero(bool kids) const;
    std::vector<const Title*> top10(bool kids) const;
    // Every per-season entry of the same show, in season order.
    std::vector<const Title*> seasonsOf(const Title& t) const;
    std::vector<std::string> genres() const;
    std::vector<PictureSpec> pictures() const;

    // The answer object of an entry with picture URLs made absolute where the seed asks.
    boost::json::object wire(const Title& t, const std::string& baseUrl) const;
    boost::json::array episodes(const Title& t, const std::string& baseUrl) const;

    static std::optional<Kind> parseKind(const std::string& s);
    static std::string thumbKey(const std::string& ref);  // file stem of a part's thumbnail
    static std::string normalise(const std::string& text);  // lower case, no accents, trimmed

private:
    std::vector<Title> m_titles;
    std::map<std::string, size_t> m_byId;
    std::map<std::string, PartRef> m_refs;
    std::map<std::string, std::string> m_telegram;  // "chat/message" -> ref
};

}  // namespace kavro::devserver
