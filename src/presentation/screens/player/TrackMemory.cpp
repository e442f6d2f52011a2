/*
 * Reduces a track to a language key and a subtitle kind that can be stored, then uses them to find
 * the closest track in another list. Keys are derived from the display name TrackNames gives, so
 * remembering and matching agree only while both go through languageKey. Matching scores each real
 * track and keeps the best one. Nothing here holds state between calls apart from constant tables
 * and patterns.
 */
#include "TrackMemory.h"

#include "TrackNames.h"

#include <QRegularExpression>

namespace kavro::TrackMemory {

namespace {

// The names of the player's language rules and the codes they are remembered by.
struct NamedLanguage {
    const char16_t* name;
    const char16_t* key;
};
// Names are compared whole and case-sensitively, so each must equal the display name exactly; a
// changed display name would fall through to the later rules and get another key.
const NamedLanguage kNamed[] = {
    {u"Español (Latino)", u"es-419"}, {u"Español (Castellano)", u"es-ES"}, {u"Español", u"es"},
    {u"Inglés", u"en"},               {u"Japonés", u"ja"},                 {u"Francés", u"fr"},
    {u"Alemán", u"de"},               {u"Italiano", u"it"},                {u"Portugués", u"pt"},
    {u"Coreano", u"ko"},              {u"Chino", u"zh"},                   {u"Ruso", u"ru"},
    {u"Árabe", u"ar"},                {u"Hindi", u"hi"},
};

// The hyphen matters: a bare "es" prefix would also take in "est".
bool isSpanish(const QString& key) { return key == u"es" || key.startsWith(u"es-"); }

// 2: the same language; 1: plain Spanish for a variant or the other way round; 0: no.
int fit(const QString& remembered, const QString& candidate) {
    if (candidate.isEmpty())
        return 0;
    if (candidate == remembered)
        return 2;
    // Remembered "es-419" against "es" gives 1, but against "es-ES" gives 0, because one side has
    // to be plain.
    if (isSpanish(remembered) && isSpanish(candidate) && (remembered == u"es" || candidate == u"es"))
        return 1;
    return 0;
}

template <class Accept>
std::optional<PlayerTrack> best(const QList<PlayerTrack>& tracks, const QString& language, Accept accept) {
    std::optional<PlayerTrack> found;
    int foundFit = 0;
    for (const PlayerTrack& t : tracks) {
        if (t.isPseudo() || !t.isValid() || !accept(t))
            continue;
        const int f = fit(language, languageKey(t));
        // Strictly greater, so the first of equal fits wins and a fit of 0 is never taken. With
        // "es-419" remembered, a list of "es", "es-419", "es-419" yields the second entry.
        if (f > foundFit) {
            found = t;
            foundFit = f;
        }
    }
    return found;
}

}  // namespace

QString languageKey(const PlayerTrack& track) {
    if (!track.isValid() || track.isPseudo())
        return {};
    // Named as an audio track: the subtitle marks ("[Forzados]", "[SDH]") are a kind, not a language.
    static const QRegularExpression original(QStringLiteral(" \\(Original\\)$"));
    // The suffix goes before the lookup, so "Inglés (Original)" still becomes "en".
    const QString name = TrackNames::_getAudioTrackName(track).remove(original);
    for (const NamedLanguage& n : kNamed)
        if (name == QStringView(n.name))
            return QString::fromUtf16(n.key);
    static const QRegularExpression unnamed(QStringLiteral("^Pista de Audio \\S+$"));
    // Such a name holds only a number, which could match an unrelated track of the next stream.
    if (unnamed.match(name).hasMatch())
        return {};
    static const QRegularExpression coded(QStringLiteral("^Idioma \\((.+)\\)$"));
    if (const auto m = coded.match(name); m.hasMatch())
        return m.captured(1).toLower();
    // The prefix keeps a free title apart from the codes: "ES" as a name becomes "title:es", which
    // is not taken for Spanish.
    return QStringLiteral("title:") + name.toLower();
}

QString subtitleKind(const PlayerTrack& track) {
    const QString t = track.title.toLower();
    // Tested before SDH, so a title carrying both marks counts as forced.
    if (t.contains(u"forz") || t.contains(u"forced"))
        return QStringLiteral("forced");
    if (t.contains(u"sdh"))
        return QStringLiteral("sdh");
    return QStringLiteral("full");
}

std::optional<PlayerTrack> matchAudio(const QList<PlayerTrack>& tracks, const QString& language) {
    if (language.isEmpty())
        return std::nullopt;
    return best(tracks, language, [](const PlayerTrack&) { return true; });
}

std::optional<PlayerTrack> matchSubtitles(const QList<PlayerTrack>& tracks, const TrackLanguageChoice& choice) {
    // Off wins over any stored language and is returned without looking at the list.
    if (choice.subtitlesOff)
        return PlayerTrack::off();
    if (choice.subtitleLanguage.isEmpty())
        return std::nullopt;
    const QString kind = choice.subtitleKind.isEmpty() ? QStringLiteral("full") : choice.subtitleKind;
    // The kind is a hard filter: if forced Spanish is remembered and only full Spanish is offered,
    // nothing matches.
    return best(tracks, choice.subtitleLanguage, [&kind](const PlayerTrack& t) { return subtitleKind(t) == kind; });
}

}  // namespace kavro::TrackMemory
