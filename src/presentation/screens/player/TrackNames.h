#pragma once

#include "platform/player/PlayerTrack.h"

#include <QList>
#include <QString>

#include <optional>

namespace kavro {

// Readable Spanish names and descriptions of the audio and subtitle tracks libmpv reports, the
// top bar's badge and the A / S key rounds. Pure functions; the player page and its sheet use
// them.
namespace TrackNames {

// The display name. `index` is the entry's position in its list (pseudo-entries included):
// the sheet passes it and numbers nameless tracks by it; elsewhere they are numbered by id.
QString _resolveLanguageTitle(const QString& id, std::optional<int> index, bool isSubtitle, const QString& language,
                              const QString& title);
QString _getAudioTrackName(const PlayerTrack& track, std::optional<int> index = std::nullopt);
QString _getSubtitleTrackName(const PlayerTrack& track, std::optional<int> index = std::nullopt);

// The second line of a sheet row.
QString _buildAudioSubtitleSpec(const PlayerTrack& track);
QString _buildSubtitleSpec(const PlayerTrack& track);
// libmpv's channel layout as a listener reads it ("Estéreo 2.0", "Surround 5.1", "6 canales").
QString channelLayoutText(const QString& channels);

// The badge: the resolution label and what the lists offer.
QString _getVideoBadgeLabel(const QString& resolutionLabel, const QList<PlayerTrack>& audio,
                            const QList<PlayerTrack>& subtitles);
// Two or more audio entries, or any subtitle entry: the badge and the sheet's button light up.
bool hasTrackChoice(const QList<PlayerTrack>& audio, const QList<PlayerTrack>& subtitles);

// The next track of the A / S rounds; none when there is nothing to cycle through.
std::optional<PlayerTrack> nextAudioTrack(const QList<PlayerTrack>& audio, const PlayerTrack& current);
PlayerTrack nextSubtitleTrack(const QList<PlayerTrack>& subtitles, const PlayerTrack& current);

}  // namespace TrackNames

}  // namespace kavro
