/*
 * Turns keys, buttons and seek-bar drags into player commands, and turns the page's fields into
 * the texts and values the view shows. Actions typically command the player, update the matching
 * field at once and emit a signal, without waiting for the player's own event, which the
 * subscriptions in subscribe handle later. Controls visibility, the hide timer and the drag flag
 * are shared: a drag blocks both position updates and hiding.
 */
#include "PlayerScreenState.h"

#include "presentation/screens/player/PlayerControls.h"
#include "presentation/screens/player/TrackNames.h"
#include "presentation/views/WindowFrameController.h"

#include <algorithm>

// The player page's controls, keys and tracks; the page's life and the stream are in
// PlayerScreenState.cpp.

namespace kavro {

void PlayerScreenState::installKeyMap() {
    // Key presses only: a held key does not repeat any of these.
    KeyActionMap* keys = keyActions();
    keys->add(QStringLiteral("pausa"), {QKeySequence(Qt::Key_Space), QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Select)},
              [this] {
                  // Read before the toggle, because the player's playing event may change
                  // _isPlaying; the text names the action just asked for, so a playing stream
                  // shows "Pausa".
                  const bool wasPlaying = _isPlaying;
                  _togglePlayPause();
                  _showFeedback(wasPlaying ? QStringLiteral("Pausa") : QStringLiteral("Reproducir"));
              });
    keys->add(QStringLiteral("adelantar"), {QKeySequence(Qt::Key_Right)}, [this] {
        _seekRelative(10);
        _showFeedback(QStringLiteral("+10s"));
    });
    keys->add(QStringLiteral("retroceder"), {QKeySequence(Qt::Key_Left)}, [this] {
        _seekRelative(-10);
        _showFeedback(QStringLiteral("-10s"));
    });
    keys->add(QStringLiteral("subir volumen"), {QKeySequence(Qt::Key_Up)}, [this] { _adjustVolume(0.1); });
    keys->add(QStringLiteral("bajar volumen"), {QKeySequence(Qt::Key_Down)}, [this] { _adjustVolume(-0.1); });
    keys->add(QStringLiteral("silencio"), {QKeySequence(Qt::Key_M)}, [this] { _toggleMute(); });
    keys->add(QStringLiteral("pantalla completa"), {QKeySequence(Qt::Key_F)}, [this] { _toggleFullscreen(); });
    keys->add(QStringLiteral("imagen en imagen"), {QKeySequence(Qt::Key_P)}, [this] { _togglePip(); });
    keys->add(QStringLiteral("velocidad +"), {QKeySequence(Qt::Key_BracketRight)}, [this] { _cycleSpeed(); });
    keys->add(QStringLiteral("velocidad -"), {QKeySequence(Qt::Key_BracketLeft)}, [this] { _cycleSpeed(true); });
    keys->add(QStringLiteral("volver"), {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Back)}, [this] { escape(); });
    keys->add(QStringLiteral("reproducir o pausar"), {QKeySequence(Qt::Key_MediaTogglePlayPause)}, [this] { _togglePlayPause(); });
    keys->add(QStringLiteral("reproducir"), {QKeySequence(Qt::Key_MediaPlay)}, [this] {
        player()->play();
        _showFeedback(QStringLiteral("Reproducir"));
    });
    keys->add(QStringLiteral("pausar"), {QKeySequence(Qt::Key_MediaPause)}, [this] {
        player()->pause();
        _showFeedback(QStringLiteral("Pausa"));
    });
    keys->add(QStringLiteral("audio"), {QKeySequence(Qt::Key_A)}, [this] { _cycleAudioTrack(); });
    keys->add(QStringLiteral("subtítulos"), {QKeySequence(Qt::Key_S)}, [this] { _cycleSubtitleTrack(); });
}

// The window changes first and the page's flag last, so a refused change leaves _isFullscreen and
// the frame as they were.
void PlayerScreenState::_toggleFullscreen() {
    // The small window of picture-in-picture must come back as it was: no full screen from it.
    if (_isPip)
        return;
    const bool wanted = !_isFullscreen;
    // Without a surface this is false and takes the same failure path as a refusal.
    const bool done = m_surface && (wanted ? m_surface->enterNativeFullScreen() : m_surface->exitNativeFullScreen());
    if (!done) {
        printLine(QStringLiteral("Error al alternar pantalla completa: ") +
                  (m_surface ? QStringLiteral("la ventana no lo permitió") : QStringLiteral("sin superficie de video")));
        return;
    }
    // The frame has to match the window even when the page is no longer shown; the flag, the
    // signal and the feedback are for a shown page only.
    WindowFrameController::instance()->setFullScreen(wanted);
    if (!isShown())
        return;
    _isFullscreen = wanted;
    Q_EMIT stateChanged();
    _showFeedback(wanted ? QStringLiteral("Pantalla completa") : QStringLiteral("Ventana normal"));
}

// One press undoes one level: from full screen the first press restores the window and the next
// goes back. Picture-in-picture is tested first because _toggleFullscreen does nothing while it is
// on.
void PlayerScreenState::escape() {
    if (_isPip)
        _togglePip();
    else if (!_isFullscreen)
        goBack();
    else
        _toggleFullscreen();
}

// Restarts the full delay from now. While paused the timer stays stopped, so the controls remain
// up until playback resumes.
void PlayerScreenState::_resetHideControlsTimer() {
    _hideControlsTimer->stop();
    if (_controlsVisible && _isPlaying)
        _hideControlsTimer->start();
}

// The timer is single-shot, so when it fires during a drag the controls stay until something
// starts it again; moveDrag and endDrag do that.
void PlayerScreenState::hideControlsDue() {
    if (!isShown() || _isDragging || !_controlsVisible)
        return;
    _controlsVisible = false;
    Q_EMIT stateChanged();
}

// The signal is sent only when the controls were hidden, but the delay restarts on every call, so
// repeated key presses keep them up.
void PlayerScreenState::_showControlsTemporarily() {
    if (!_controlsVisible) {
        _controlsVisible = true;
        Q_EMIT stateChanged();
    }
    _resetHideControlsTimer();
}

void PlayerScreenState::_showFeedback(const QString& text) {
    // Stopping and starting again gives a new message its whole display time, even when it
    // replaces one that was about to vanish.
    _feedbackTimer->stop();
    _feedbackText = text;
    _feedbackTimer->start();
    Q_EMIT feedbackChanged();
}

void PlayerScreenState::_togglePlayPause() {
    player()->playOrPause();
    _showControlsTemporarily();
}

void PlayerScreenState::_seekRelative(int seconds) {
    const qint64 target = PlayerControls::seekTarget(_position, _duration, seconds);
    player()->seek(target);
    // The target is stored without waiting for the player's position event, so quick presses add
    // up: a second press starts from the first one's target, not from the old position.
    _position = target;
    Q_EMIT stateChanged();
    _showControlsTemporarily();
}

// The text shows the value that was sent, not one read back from the player.
void PlayerScreenState::_adjustVolume(double delta) {
    const double volume = PlayerControls::adjustedVolume(player()->volume(), delta);
    player()->setVolume(volume);
    _showFeedback(PlayerControls::volumeText(volume));
    _showControlsTemporarily();
}

void PlayerScreenState::_toggleMute() {
    // The step is worked out from the player's present volume and carries both the new volume and
    // its text; no mute flag is kept here that could drift from the player.
    const PlayerControls::MuteStep step = PlayerControls::muteStep(player()->volume());
    player()->setVolume(step.volume);
    _showFeedback(step.feedback);
    _showControlsTemporarily();
}

void PlayerScreenState::_cycleSpeed(bool reverse) { _setSpeed(PlayerControls::_cycleSpeed(_playbackRate, reverse)); }

void PlayerScreenState::_setSpeed(double rate) {
    player()->setRate(rate);
    // Stored here already, so a later rateChanged with the same value is dropped by its
    // subscription and sends no second stateChanged.
    _playbackRate = rate;
    Q_EMIT stateChanged();
    _showFeedback(QStringLiteral("Velocidad: ") + PlayerControls::rateText(rate) + u'x');
}

QVariantList PlayerScreenState::speedRows() const {
    QVariantList rows;
    for (double rate : PlayerControls::kSpeedSteps) {
        const PlayerControls::SpeedRow row = PlayerControls::speedRow(rate);
        // The comparison is exact: a rate chosen from kSpeedSteps marks its own row, and a rate
        // that is not in the list marks none.
        rows << QVariantMap{{QStringLiteral("rate"), rate},
                            {QStringLiteral("title"), row.title},
                            {QStringLiteral("description"), row.description},
                            {QStringLiteral("current"), rate == _playbackRate}};
    }
    return rows;
}

QVariantMap PlayerScreenState::controlsLayout(double overlayWidth, double overlayHeight, double panelWidth,
                                              double rowWidth) const {
    const PlayerControls::Layout l = PlayerControls::layoutFor(overlayWidth, overlayHeight, panelWidth, rowWidth);
    return {{QStringLiteral("compact"), l.compact},           {QStringLiteral("narrowTop"), l.narrowTop},
            {QStringLiteral("narrowPanel"), l.narrowPanel},   {QStringLiteral("playDiameter"), l.playDiameter},
            {QStringLiteral("buttonDiameter"), l.buttonDiameter}, {QStringLiteral("iconSize"), l.iconSize},
            {QStringLiteral("gap"), l.gap},                   {QStringLiteral("trackHeight"), l.trackHeight},
            {QStringLiteral("thumbRadius"), l.thumbRadius}};
}

QString PlayerScreenState::rateText() const { return PlayerControls::rateText(_playbackRate); }

// During a drag the pointer's value wins over the playback position. It is clamped here because
// startDrag and moveDrag store it as given.
double PlayerScreenState::seekValue() const {
    return _isDragging ? std::clamp(_dragValue, 0.0, 1.0) : PlayerControls::seekFraction(_position, _duration);
}

double PlayerScreenState::bufferedFraction() const { return PlayerControls::seekFraction(_bufferedPosition, _duration); }

QString PlayerScreenState::elapsedText() const { return PlayerControls::_formatDuration(_position); }

QString PlayerScreenState::remainingText() const { return PlayerControls::remainingText(_position, _duration); }

// Sizes that are not yet known are passed as 0.
QString PlayerScreenState::resolutionLabel() const {
    return PlayerControls::_getVideoResolutionLabel(_videoWidth.value_or(0), _videoHeight.value_or(0));
}

// Raising _isDragging makes the positionChanged subscription drop its updates and keeps
// hideControlsDue from hiding the bar under the pointer.
void PlayerScreenState::startDrag(double value) {
    _isDragging = true;
    _dragValue = value;
    Q_EMIT stateChanged();
}

// Moving only shifts the shown value; the player is not asked to seek until endDrag. Each move
// also pushes the hiding of the controls back.
void PlayerScreenState::moveDrag(double value) {
    _dragValue = value;
    Q_EMIT stateChanged();
    _resetHideControlsTimer();
}

// The released share becomes a time: 0.25 of 7200000 ms seeks to 1800000. Values outside 0..1 are
// clamped, and while the duration is still 0 the target is 0.
void PlayerScreenState::endDrag(double value) {
    const qint64 target = qint64(std::clamp(value, 0.0, 1.0) * double(_duration));
    player()->seek(target);
    _isDragging = false;
    // Stored before the signal: with the drag over, seekValue reads _position again, and the old
    // one would make the thumb spring back for a moment.
    _position = target;
    Q_EMIT stateChanged();
    _resetHideControlsTimer();
}

QString PlayerScreenState::badgeLabel() const {
    return TrackNames::_getVideoBadgeLabel(resolutionLabel(), _audioTracks, _subtitleTracks);
}

bool PlayerScreenState::hasTrackChoice() const { return TrackNames::hasTrackChoice(_audioTracks, _subtitleTracks); }

// Common end of cycling and picking an audio track. The choice is remembered first, with false for
// audio and true for subtitles in the twin below. The current track is set at once so that the
// next cycle step starts from it; the player's trackChanged may replace it later.
void PlayerScreenState::useAudioTrack(const PlayerTrack& track, const QString& feedback) {
    rememberTrackChoice(track, false);
    player()->setAudioTrack(track);
    _currentAudioTrack = track;
    Q_EMIT tracksChanged();
    _showFeedback(feedback);
}

void PlayerScreenState::useSubtitleTrack(const PlayerTrack& track, const QString& feedback) {
    rememberTrackChoice(track, true);
    player()->setSubtitleTrack(track);
    _currentSubtitleTrack = track;
    Q_EMIT tracksChanged();
    _showFeedback(feedback);
}

void PlayerScreenState::_cycleAudioTrack() {
    // With no next track to offer, the key does nothing and shows no feedback.
    if (const auto next = TrackNames::nextAudioTrack(_audioTracks, _currentAudioTrack))
        useAudioTrack(*next, QStringLiteral("Audio: ") + TrackNames::_getAudioTrackName(*next));
}

void PlayerScreenState::_cycleSubtitleTrack() {
    // Unlike the audio side this yields a track unconditionally, so each press applies a choice
    // and shows its name.
    const PlayerTrack next = TrackNames::nextSubtitleTrack(_subtitleTracks, _currentSubtitleTrack);
    useSubtitleTrack(next, QStringLiteral("Subtítulos: ") + TrackNames::_getSubtitleTrackName(next));
}

void PlayerScreenState::selectAudioTrack(const PlayerTrack& track, int index) {
    useAudioTrack(track, QStringLiteral("Audio: ") + audioTrackName(track, index));
}

void PlayerScreenState::selectSubtitleTrack(const PlayerTrack& track, int index) {
    useSubtitleTrack(track, QStringLiteral("Subtítulos: ") + subtitleTrackName(track, index));
}

QString PlayerScreenState::audioTrackName(const PlayerTrack& track, int index) const {
    // A negative index means the caller has no place in a list to give: -1 is passed on as no
    // index, 0 as the first place.
    return TrackNames::_getAudioTrackName(track, index < 0 ? std::nullopt : std::optional<int>(index));
}

QString PlayerScreenState::subtitleTrackName(const PlayerTrack& track, int index) const {
    return TrackNames::_getSubtitleTrackName(track, index < 0 ? std::nullopt : std::optional<int>(index));
}

QString PlayerScreenState::audioTrackLine(const PlayerTrack& track) const { return TrackNames::_buildAudioSubtitleSpec(track); }

QString PlayerScreenState::subtitleTrackLine(const PlayerTrack& track) const { return TrackNames::_buildSubtitleSpec(track); }

}  // namespace kavro
