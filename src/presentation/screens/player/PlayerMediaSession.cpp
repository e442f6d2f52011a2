/*
 * Presents the player page as a media session. The page's signals lead to pageChanged, which takes
 * a fresh snapshot with mediaState and compares it with m_last to tell ordinary progress from
 * changes and seeks. Commands travel the other way, to the page's player or its navigation.
 */
#include "PlayerMediaSession.h"

#include "PlayerScreenState.h"

#include <cstdlib>

namespace kavro {

PlayerMediaSession::PlayerMediaSession(PlayerScreenState* page) : MediaSession(page), m_page(page) {
    // The baseline and its clock are set before the signals are connected, so the first
    // pageChanged already has something to compare with.
    m_last = mediaState();
    m_since.start();
    connect(page, &PlayerScreenState::stateChanged, this, &PlayerMediaSession::pageChanged);
    connect(page, &PlayerScreenState::inputsChanged, this, &PlayerMediaSession::pageChanged);
}

MediaSessionState PlayerMediaSession::mediaState() const {
    MediaSessionState s;
    s.title = m_page->property("title").toString();
    s.subtitle = m_page->property("detailLine").toString();
    s.artUrl = m_page->property("imageUrl").toString();
    s.durationMs = m_page->duration();
    s.positionMs = m_page->position();
    s.playing = m_page->isPlaying();
    s.canGoNext = m_page->hasNextEpisode();
    s.canGoPrevious = m_page->hasPreviousEpisode();
    return s;
}

void PlayerMediaSession::pageChanged() {
    const MediaSessionState now = mediaState();
    // Where steady playback would have brought the last position (the rate aside: a jump of
    // 1.5 s is far more than any rate makes of the page's updates).
    const qint64 expected = m_last.positionMs + (m_last.playing ? m_since.elapsed() : 0);
    // Both distances must exceed the limit. Playing from 60000, 250 ms later, a position of 70250
    // is 10000 past the expected 60250: a seek. After a 5 s stall still at 60000 the first
    // distance is 5000 but the second is 0, so no seek is reported.
    const bool jumped = m_last.durationMs > 0 && std::abs(now.positionMs - expected) > kJumpMillis &&
                        std::abs(now.positionMs - m_last.positionMs) > kJumpMillis;
    MediaSessionState withoutPosition = now;
    // With the old position put back, ordinary progress compares equal and emits no
    // mediaStateChanged.
    withoutPosition.positionMs = m_last.positionMs;
    const bool changed = !(withoutPosition == m_last);
    m_last = now;
    m_since.restart();
    if (changed)
        Q_EMIT mediaStateChanged();
    if (jumped)
        Q_EMIT mediaSeeked(now.positionMs);
}

void PlayerMediaSession::mediaPlay() {
    if (m_page->isShown())
        m_page->player()->play();
}

void PlayerMediaSession::mediaPause() {
    if (m_page->isShown())
        m_page->player()->pause();
}

void PlayerMediaSession::mediaPlayPause() {
    if (m_page->isShown())
        m_page->player()->playOrPause();
}

void PlayerMediaSession::mediaStop() { m_page->goBack(); }

void PlayerMediaSession::mediaNext() { m_page->nextEpisode(); }

void PlayerMediaSession::mediaPrevious() { m_page->previousEpisode(); }

// The page's position is not set here; the player's own position event brings it back through
// pageChanged.
void PlayerMediaSession::mediaSeekTo(qint64 positionMs) {
    if (m_page->isShown())
        m_page->player()->seek(positionMs);
}

}  // namespace kavro
