/*
 * Turns track metadata into the Spanish names, detail lines and badge text of the player, and
 * picks the track that follows the current one when cycling. Naming runs through a ladder of tests
 * on the lowercased language and title where the first hit returns, so the order of the tests is
 * part of the result. The audio detail line asks the naming function for the track's name to avoid
 * repeating it. Apart from constant tables and compiled patterns nothing is kept between calls.
 */
#include "TrackNames.h"

#include <QRegularExpression>
#include <QStringList>

#include <initializer_list>

namespace kavro::TrackNames {

namespace {

using Words = std::initializer_list<const char16_t*>;

// Compares whole strings and case counts, so callers pass lowercased text and the word lists are
// written in lower case.
bool isOneOf(const QString& text, Words words) {
    for (const char16_t* w : words)
        if (text == QStringView(w))
            return true;
    return false;
}

// Matches anywhere inside the text, not just at word borders. An empty list gives false, so an
// empty column in the language table adds no matches.
bool containsAny(const QString& text, Words words) {
    for (const char16_t* w : words)
        if (text.contains(QStringView(w)))
            return true;
    return false;
}

// One language of the table: codes the language equals, codes it contains, words of the title.
struct Language {
    // Words refers to an array without owning it. The table below is a namespace constant, so its
    // arrays last as long as the program.
    Words codes;
    Words codeParts;
    Words titleWords;
    const char16_t* name;
};

// Rules 8 to 16: languages named by their code or by a word of the title, with no variants.
const Language kPlainLanguages[] = {
    {{u"fra", u"fre", u"fr"}, {}, {u"frances", u"francés", u"french"}, u"Francés"},
    {{u"deu", u"ger", u"de"}, {}, {u"aleman", u"alemán", u"german"}, u"Alemán"},
    {{u"ita", u"it"}, {}, {u"italiano", u"italian"}, u"Italiano"},
    {{u"por", u"pt"}, {u"br"}, {u"portugues", u"portugués", u"portuguese", u"brasil"}, u"Portugués"},
    {{u"kor", u"ko"}, {}, {u"coreano", u"korean"}, u"Coreano"},
    {{u"zho", u"chi", u"zh"}, {}, {u"chino", u"chinese", u"mandarin", u"cantonese"}, u"Chino"},
    {{u"rus", u"ru"}, {}, {u"ruso", u"russian"}, u"Ruso"},
    {{u"ara", u"ar"}, {}, {u"arabe", u"árabe", u"arabic"}, u"Árabe"},
    {{u"hin", u"hi"}, {}, {u"hindi"}, u"Hindi"},
};

// One hit in any column is enough: "pt-br" equals no code in the Portuguese row but contains "br",
// so it is named "Portugués".
bool matches(const Language& language, const QString& l, const QString& t) {
    return isOneOf(l, language.codes) || containsAny(l, language.codeParts) || containsAny(t, language.titleWords);
}

// Titles that only repeat the codec, the layout or a track number say nothing of the language.
bool isGenericTitle(const QString& trimmedTitle) {
    // Anchored at both ends, so "Stereo" or "Track 3" is generic while a longer title that merely
    // contains such a word is kept.
    static const QRegularExpression generic(
        QStringLiteral("^(aac|ac3|eac3|mp3|flac|dts|ddp|stereo|2\\.0|5\\.1|7\\.1|track\\s*\\d+|audio\\s*\\d+|sub\\s*\\d+)$"),
        QRegularExpression::CaseInsensitiveOption);
    return generic.match(trimmedTitle).hasMatch();
}

}  // namespace

QString _resolveLanguageTitle(const QString& id, std::optional<int> index, bool isSubtitle, const QString& language,
                              const QString& title) {
    // The lowercased copies serve matching; the fallbacks further down go back to the arguments to
    // keep the title's own capitals.
    const QString l = language.trimmed().toLower();
    const QString t = title.trimmed().toLower();
    const bool forced = isSubtitle && containsAny(t, {u"forz", u"forced"});
    // Applied to the Spanish names alone: a subtitle titled "Latino forzado" becomes "Español
    // (Latino) [Forzados]".
    const auto spanish = [forced](const QString& name) { return forced ? name + QStringLiteral(" [Forzados]") : name; };

    // The ids come before any language test because they denote choices rather than languages.
    if (isSubtitle && id == PlayerTrack::noId())
        return QStringLiteral("Desactivados");
    if (id == PlayerTrack::autoId())
        return QStringLiteral("Automático");
    // The variants must precede plain Spanish: "Español Latino" also contains "español" and would
    // lose its variant in the later test.
    if (containsAny(l, {u"419", u"lat"}) || containsAny(t, {u"latino", u"latin", u"es-419", u"es-la"}))
        return spanish(QStringLiteral("Español (Latino)"));
    if (l.contains(u"es-es") || containsAny(t, {u"castellano", u"españa", u"spain"}))
        return spanish(QStringLiteral("Español (Castellano)"));
    if (isOneOf(l, {u"spa", u"es", u"esp"}) || containsAny(t, {u"español", u"spanish"}))
        return spanish(QStringLiteral("Español"));
    if (isOneOf(l, {u"eng", u"en"}) || l.contains(u"en-") || containsAny(t, {u"ingles", u"inglés", u"english"})) {
        // For subtitles SDH wins over "original"; audio skips this test.
        if (isSubtitle && t.contains(u"sdh"))
            return QStringLiteral("Inglés [SDH]");
        return t.contains(u"original") ? QStringLiteral("Inglés (Original)") : QStringLiteral("Inglés");
    }
    if (isOneOf(l, {u"jpn", u"ja", u"jap"}) || containsAny(t, {u"japones", u"japonés", u"japanese"}))
        return t.contains(u"original") ? QStringLiteral("Japonés (Original)") : QStringLiteral("Japonés");
    for (const Language& lang : kPlainLanguages)
        if (matches(lang, l, t))
            return QString::fromUtf16(lang.name);
    const QString trimmedTitle = title.trimmed();
    if (!trimmedTitle.isEmpty() && !isGenericTitle(trimmedTitle))
        return trimmedTitle;
    // "und" and "mis" are the ISO 639 codes for undetermined and uncoded languages, so they name
    // nothing useful. An unlisted code such as "swe" gives "Idioma (SWE)".
    if (!language.trimmed().isEmpty() && language != u"und" && language != u"mis")
        return QStringLiteral("Idioma (%1)").arg(language.toUpper());
    // The index counts from zero, so 0 reads "Pista de Audio 1"; without an index the track's id
    // stands in.
    const QString n = index ? QString::number(*index + 1) : id;
    return isSubtitle ? QStringLiteral("Subtítulo ") + n : QStringLiteral("Pista de Audio ") + n;
}

QString _getAudioTrackName(const PlayerTrack& track, std::optional<int> index) {
    return _resolveLanguageTitle(track.id, index, false, track.language, track.title);
}

QString _getSubtitleTrackName(const PlayerTrack& track, std::optional<int> index) {
    return _resolveLanguageTitle(track.id, index, true, track.language, track.title);
}

QString channelLayoutText(const QString& channels) {
    // libmpv names a layout it cannot map "unknownN" (the demo's 2-channel AAC reads "unknown2"):
    // that is N channels.
    static const QRegularExpression unknown(QStringLiteral("^unknown(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
    QString layout = channels;
    if (const auto m = unknown.match(channels.trimmed()); m.hasMatch())
        layout = m.captured(1);
    const QString lower = layout.toLower();
    // Bare counts are compared whole, names by part: "unknown2" was cut to "2" and gives "Estéreo
    // 2.0", and "5.1(side)" gives "Surround 5.1".
    if (layout == u"2" || lower.contains(u"stereo"))
        return QStringLiteral("Estéreo 2.0");
    if (layout == u"6" || lower.contains(u"5.1"))
        return QStringLiteral("Surround 5.1");
    if (layout == u"8" || lower.contains(u"7.1"))
        return QStringLiteral("Surround 7.1");
    return layout + QStringLiteral(" canales");
}

QString _buildAudioSubtitleSpec(const PlayerTrack& track) {
    QStringList parts;
    const QString title = track.title.trimmed();
    // Drops a title the name already shows: "italiano" resolves to "Italiano", which is equal when
    // case is ignored. A title that itself became the name is dropped as well.
    if (!title.isEmpty() && title.compare(_getAudioTrackName(track), Qt::CaseInsensitive) != 0)
        parts << title;
    if (!track.codec.isEmpty())
        parts << track.codec.toUpper();
    if (!track.channels.isEmpty())
        parts << channelLayoutText(track.channels);
    // Codec "aac" with channels "unknown2" and no title gives "AAC • Estéreo 2.0".
    return parts.isEmpty() ? QStringLiteral("Pista de audio principal") : parts.join(QStringLiteral(" • "));
}

QString _buildSubtitleSpec(const PlayerTrack& track) {
    if (track.id == PlayerTrack::noId())
        return QStringLiteral("Sin subtítulos en pantalla");
    QStringList parts;
    const QString t = track.title.toLower();
    // At most one qualifier is added, the first that fits, so "Full SDH" reads as SDH.
    if (containsAny(t, {u"forced", u"forz"}))
        parts << QStringLiteral("Solo forzados");
    else if (t.contains(u"sdh"))
        parts << QStringLiteral("Accesibilidad (SDH)");
    else if (containsAny(t, {u"full", u"completo"}))
        parts << QStringLiteral("Completos");
    // This part is added in both cases, so the joined line is never empty.
    parts << (track.codec.isEmpty() ? QStringLiteral("Incrustado") : track.codec.toUpper());
    return parts.join(QStringLiteral(" • "));
}

QString _getVideoBadgeLabel(const QString& resolutionLabel, const QList<PlayerTrack>& audio,
                            const QList<PlayerTrack>& subtitles) {
    const bool dual = audio.size() >= 2;
    const bool subs = !subtitles.isEmpty();
    // The bullets are UTF-8 bytes in a narrow string, hence fromUtf8. "1080p" with two audio
    // tracks and no subtitles gives "1080p • Dual Audio".
    const char* suffix = dual && subs ? " • Dual Audio • Sub" : dual ? " • Dual Audio" : subs ? " • Sub" : " • Audio";
    return resolutionLabel + QString::fromUtf8(suffix);
}

bool hasTrackChoice(const QList<PlayerTrack>& audio, const QList<PlayerTrack>& subtitles) {
    // A single subtitle is already a choice, since it can be on or off; a single audio track is
    // not.
    return audio.size() >= 2 || !subtitles.isEmpty();
}

std::optional<PlayerTrack> nextAudioTrack(const QList<PlayerTrack>& audio, const PlayerTrack& current) {
    if (audio.isEmpty())
        return std::nullopt;
    qsizetype at = -1;
    if (current.isValid())
        for (qsizetype i = 0; i < audio.size() && at < 0; ++i)
            if (audio[i].id == current.id)
                at = i;
    // A current track that is invalid or not in the list leads to the first one. Otherwise the
    // remainder wraps: with three tracks, position 2 gives 3 % 3 = 0. The empty check above keeps
    // the divisor from being zero.
    return at < 0 ? audio.first() : audio[(at + 1) % audio.size()];
}

PlayerTrack nextSubtitleTrack(const QList<PlayerTrack>& subtitles, const PlayerTrack& current) {
    QList<PlayerTrack> round{PlayerTrack::off()};
    // Entries with the off id are skipped because the round already starts with one; a second
    // would make cycling stop at "off" twice.
    for (const PlayerTrack& t : subtitles)
        if (t.id != PlayerTrack::noId())
            round << t;
    // No valid current track counts as "off", so the next step is the first real subtitle.
    const QString currentId = current.isValid() ? current.id : PlayerTrack::noId();
    for (qsizetype i = 0; i < round.size(); ++i)
        if (round[i].id == currentId)
            return round[(i + 1) % round.size()];
    // Reached when the current id is no longer in the list; the round then starts over at "off".
    return round.first();
}

}  // namespace kavro::TrackNames
