// The player page's resume, progress saving and next episode.
#include "PlayerScreenState.h"

#include "data/services/WatchHistoryService.h"
#include "presentation/kit/DetachedTask.h"

namespace kavro {

namespace {

std::optional<QString> nonEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

QCoro::Task<void> PlayerScreenState::_checkSavedResume(QPointer<PlayerScreenState> self) {
    auto lookup = self->services().history().getProgress(self->m_streamUrl, self->m_mediaId);
    const std::optional<WatchHistoryItem> saved = co_await lookup;
    if (!self)
        co_return;
    self->_resumeLookupPending = false;
    if (!self->isShown() || !saved || self->_resumePositionMillis)
        co_return;
    if (!PlayerProgress::resumesFrom(saved->positionMillis, saved->progress()))
        co_return;
    // One entry per title: found by the title alone, it may be another episode or part, whose
    // position means nothing here.
    if (saved->rawUrl != self->m_streamUrl && saved->episodeTitle.value_or(QString()) != self->m_detailLine)
        co_return;
    self->_resumePositionMillis = saved->positionMillis;
    self->_triggerResumeSeek();
}

void PlayerScreenState::_triggerResumeSeek() {
    if (_resumeApplied || !_resumePositionMillis || _duration == 0)
        return;
    _resumeApplied = true;
    const qint64 target = *_resumePositionMillis;
    player()->seek(target);
    _position = target;
    _resumeToastText = PlayerProgress::resumeToastText(target);
    _resumeToastTimer->start();
    Q_EMIT stateChanged();
}

void PlayerScreenState::keepPositionForReopen() {
    const qint64 reached = resumePending() ? *_resumePositionMillis : _position;
    if (reached <= 0)
        return;
    _resumePositionMillis = reached;
    _resumeApplied = false;
}

void PlayerScreenState::_saveCurrentProgress() {
    if (_duration < 1 || _position <= 0)
        return;
    // Until the resume seek lands the position is the reopened stream's start: saving it would
    // overwrite, or drop, the place the user reached.
    if (resumePending())
        return;
    detach(services().history().saveProgress(m_mediaId, m_title, m_mediaType, nonEmpty(m_imageUrl),
                                             nonEmpty(m_imageUrl), nonEmpty(m_detailLine), m_streamUrl, _position,
                                             _duration, m_genres),
           QStringLiteral("historial"));
}

QVariantMap PlayerScreenState::nextEpisodeCardPlacement(double windowWidth, bool controlsShown) const {
    const PlayerProgress::CardPlacement p = PlayerProgress::cardPlacement(windowWidth, controlsShown);
    return {{QStringLiteral("bottom"), p.bottom},
            {QStringLiteral("right"), p.right},
            {QStringLiteral("left"), p.left},
            {QStringLiteral("maxWidth"), p.maxWidth}};
}

void PlayerScreenState::dismissNextEpisode() {
    if (_nextEpisodeHandled)
        return;
    _nextEpisodeHandled = true;
    Q_EMIT stateChanged();
}

void PlayerScreenState::skipToNextEpisode() { runNextEpisodeJump(); }

void PlayerScreenState::runNextEpisodeJump() {
    if (_nextEpisodeHandled || !m_onNextEpisode.isSet())
        return;
    _nextEpisodeHandled = true;
    Q_EMIT stateChanged();
    // The opener closes this page and pushes the next one.
    m_onNextEpisode.invoke();
}

// The last position event may come short of the jump point: the end itself runs the jump
// the card was counting down to.
void PlayerScreenState::streamEnded() {
    if (isShown() && PlayerProgress::jumpDueAtEnd(episode()))
        runNextEpisodeJump();
}

}  // namespace kavro
