#include "PlayerScreenState.h"

#include "data/services/PipService.h"
#include "presentation/kit/DetachedTask.h"
#include "presentation/screens/player/PlayerControls.h"
#include "presentation/views/WindowFrameController.h"

// The player page's picture-in-picture: entering and leaving through the host, the host's own
// mode changes, and the small overlay's timer and actions.

namespace kavro {

namespace {
const QString kContext = QStringLiteral("imagen en imagen");
}

double PlayerScreenState::pipProgress() const { return PlayerControls::seekFraction(_position, _duration); }

void PlayerScreenState::listenToPipMode() {
    QPointer<PlayerScreenState> self(this);
    _pipListener = PipService::setPipModeListener([self](bool isPip) {
        if (self)
            self->onPipModeChanged(isPip);
    });
}

void PlayerScreenState::tearDownPip() {
    // No call of the host may reach a closed page.
    PipService::removePipModeListener(_pipListener);
    if (_isPip)
        detach(PipService::exitPip(), kContext);
}

void PlayerScreenState::onPipModeChanged(bool isPip) {
    if (!isShown())
        return;
    const bool left = _isPip && !isPip;
    _isPip = isPip;
    if (isPip)
        _controlsVisible = false;
    if (left) {
        // The host ended PiP on its own (the window manager made the window large): the frame
        // must draw its title bar again, or the window is left without one.
        WindowFrameController::instance()->setFullScreen(false);
        _pipControlsVisible = false;
        _pipControlsTimer->stop();
    }
    Q_EMIT stateChanged();
}

void PlayerScreenState::_togglePip() { detach(togglePip(QPointer<PlayerScreenState>(this)), kContext); }

QCoro::Task<void> PlayerScreenState::togglePip(QPointer<PlayerScreenState> self) {
    if (self->_isFullscreen) {
        if (self->m_surface)
            self->m_surface->exitNativeFullScreen();
        WindowFrameController::instance()->setFullScreen(false);
        if (self->isShown()) {
            self->_isFullscreen = false;
            Q_EMIT self->stateChanged();
        }
    }
    if (self->_isPip) {
        // Whatever the host answers, the page returns to its normal layout.
        auto leaving = PipService::exitPip();
        const bool left = co_await leaving;
        Q_UNUSED(left);
        WindowFrameController::instance()->setFullScreen(false);
        if (!self || !self->isShown())
            co_return;
        self->_isPip = false;
        self->_controlsVisible = true;
        self->_pipControlsVisible = false;
        self->_pipControlsTimer->stop();
        Q_EMIT self->stateChanged();
        self->_showFeedback(QStringLiteral("Ventana normal"));
        co_return;
    }
    const int width = self->_videoWidth.value_or(16);
    const int height = self->_videoHeight.value_or(9);
    auto entering = PipService::enterPip(width, height);
    const bool entered = co_await entering;
    if (!self || !self->isShown()) {
        // Closed while the host was shrinking the window (P, then Escape at once): the window
        // must not stay small with nothing in it.
        if (entered)
            detach(PipService::exitPip(), kContext);
        co_return;
    }
    if (entered)
        WindowFrameController::instance()->setFullScreen(true);
    self->_isPip = entered;
    if (entered)
        self->_controlsVisible = false;
    Q_EMIT self->stateChanged();
    self->_showFeedback(entered ? QStringLiteral("Picture-in-Picture") : QStringLiteral("PiP no disponible"));
}

void PlayerScreenState::_resetPipControlsTimer() {
    _pipControlsTimer->stop();
    _pipControlsTimer->start();
}

void PlayerScreenState::pipControlsDue() {
    if (!isShown() || !_pipControlsVisible)
        return;
    _pipControlsVisible = false;
    Q_EMIT stateChanged();
}

void PlayerScreenState::pipPointerMoved(QPointF position) {
    if (_pipPointer == position)
        return;
    _pipPointer = position;
    pipPointerEntered();
}

void PlayerScreenState::pipPointerEntered() {
    if (!_pipControlsVisible) {
        _pipControlsVisible = true;
        Q_EMIT stateChanged();
    }
    _resetPipControlsTimer();
}

void PlayerScreenState::pipTapped() {
    _pipControlsVisible = !_pipControlsVisible;
    if (_pipControlsVisible)
        _resetPipControlsTimer();
    Q_EMIT stateChanged();
}

void PlayerScreenState::closeFromPip() { detach(leavePipThenClose(QPointer<PlayerScreenState>(this)), kContext); }

QCoro::Task<void> PlayerScreenState::leavePipThenClose(QPointer<PlayerScreenState> self) {
    auto leaving = PipService::exitPip();
    const bool left = co_await leaving;
    Q_UNUSED(left);
    if (self && self->isShown())
        self->close();
}

}  // namespace kavro
