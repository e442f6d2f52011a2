// The player page's remembered track languages.
#include "PlayerScreenState.h"

#include "data/services/TrackLanguageService.h"
#include "presentation/kit/DetachedTask.h"
#include "presentation/screens/player/TrackMemory.h"

#include <algorithm>

namespace kavro {

namespace {

// Pseudo-entries do not count, so a list holding nothing else is treated as empty.
bool hasRealTracks(const QList<PlayerTrack>& tracks) {
    return std::any_of(tracks.cbegin(), tracks.cend(), [](const PlayerTrack& t) { return t.isValid() && !t.isPseudo(); });
}

}  // namespace

void PlayerScreenState::onTrackListsChanged() {
    if (!hasRealTracks(_audioTracks) && !hasRealTracks(_subtitleTracks)) {
        // Nothing open (a reopen clears the lists): the next set gets the remembered choice again.
        ++_trackListGeneration;
        _trackLanguagesRestoring = false;
        _trackChosenByViewer = false;
        return;
    }
    // The flag stays set after the restore has finished, so each opened set of tracks gets one
    // restore. Later list changes start no second one until both lists have been without real
    // tracks.
    if (_trackLanguagesRestoring)
        return;
    _trackLanguagesRestoring = true;
    detach(_restoreTrackLanguages(QPointer<PlayerScreenState>(this), _trackListGeneration), QStringLiteral("pistas"));
}

QCoro::Task<void> PlayerScreenState::_restoreTrackLanguages(QPointer<PlayerScreenState> self, int generation) {
    auto load = self->services().trackLanguages().remembered();
    const TrackLanguageChoice choice = co_await load;
    // The page may have changed while the load was suspended, and the null test must come first
    // because the others dereference self. A load begun at generation 0 is dropped if the lists
    // were emptied meanwhile and the counter now reads 1.
    if (!self || !self->isShown() || generation != self->_trackListGeneration || self->_trackChosenByViewer)
        co_return;
    // Silently: the toast is for what the viewer does.
    bool changed = false;
    if (const auto audio = TrackMemory::matchAudio(self->_audioTracks, choice.audioLanguage);
        audio && !audio->selected) {
        self->player()->setAudioTrack(*audio);
        self->_currentAudioTrack = *audio;
        changed = true;
    }
    // The remembered off entry comes from PlayerTrack::off() and not from the list, so the current
    // track's id is compared as well as the selected flag.
    if (const auto subtitles = TrackMemory::matchSubtitles(self->_subtitleTracks, choice);
        subtitles && !subtitles->selected && subtitles->id != self->_currentSubtitleTrack.id) {
        self->player()->setSubtitleTrack(*subtitles);
        self->_currentSubtitleTrack = *subtitles;
        changed = true;
    }
    if (changed)
        Q_EMIT self->tracksChanged();
}

void PlayerScreenState::rememberTrackChoice(const PlayerTrack& track, bool subtitle) {
    // Set before anything is stored, so a restore still waiting for its load cannot override the
    // viewer's pick.
    _trackChosenByViewer = true;
    TrackLanguageService& memory = services().trackLanguages();
    // "Automático" forgets the choice; a track that names no language too.
    const QString language = TrackMemory::languageKey(track);
    if (!subtitle) {
        detach(memory.rememberAudio(language), QStringLiteral("pistas"));
        return;
    }
    // Off travels as its own flag, since an empty language by itself means forgetting the choice.
    const bool off = track.id == PlayerTrack::noId();
    const QString kind = language.isEmpty() ? QString() : TrackMemory::subtitleKind(track);
    detach(memory.rememberSubtitles(language, kind, off), QStringLiteral("pistas"));
}

}  // namespace kavro
