#pragma once

#include "data/services/TrackLanguageService.h"
#include "platform/player/PlayerTrack.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavro {

// How a chosen track is remembered and found again in the next stream's lists. Pure functions;
// the player page uses them.
namespace TrackMemory {

// The track's language as the player names it: "es-419" (Latino), "es-ES" (Castellano), "es"
// (plain Spanish), "en", "ja", "fr", … ; for a language the names do not know, its code or
// "title:<title>"; empty for pseudo-entries and tracks that say nothing of their language.
QString languageKey(const PlayerTrack& track);
// A subtitle track's kind: "forced", "sdh" or "full".
QString subtitleKind(const PlayerTrack& track);

// The track of `tracks` (pseudo-entries ignored) with the remembered language: the same key
// first; failing that, plain Spanish for a Spanish variant and the other way round (never one
// variant for another). None when nothing fits.
std::optional<PlayerTrack> matchAudio(const QList<PlayerTrack>& tracks, const QString& language);
// The same for subtitles, whose kind must match too; "off" remembered gives the off entry.
std::optional<PlayerTrack> matchSubtitles(const QList<PlayerTrack>& tracks, const TrackLanguageChoice& choice);

}  // namespace TrackMemory

}  // namespace kavro
