// The player page's seek-bar preview.
#include "PlayerScreenState.h"

#include "presentation/screens/player/PlayerControls.h"

#include <algorithm>

namespace kavro {

void PlayerScreenState::installPreview() {
    _previewer = new SeekPreviewer(this);
    connect(_previewer, &SeekPreviewer::pictureReady, this, [this](int bucket) {
        if (isShown() && bucket == _previewBucket)
            Q_EMIT previewChanged();
    });
}

bool PlayerScreenState::previewHasPicture() const {
    return _previewShown && _previewer->hasPicture(_previewBucket);
}

void PlayerScreenState::previewAt(double fraction) {
    // Only a stream with a length can be sought, so only it has pictures along the bar.
    if (!isShown() || _duration <= 0 || !_resolvedUrl)
        return;
    _previewFraction = std::clamp(fraction, 0.0, 1.0);
    const qint64 at = qint64(_previewFraction * double(_duration));
    _previewShown = true;
    _previewBucket = SeekPreviewer::bucketOf(at);
    _previewTimeText = PlayerControls::_formatDuration(at);
    _previewer->setHeld(_isBuffering);
    _previewer->request(at);
    Q_EMIT previewChanged();
}

void PlayerScreenState::endPreview() {
    if (!_previewShown)
        return;
    _previewShown = false;
    Q_EMIT previewChanged();
}

}  // namespace kavro
