#pragma once

#include "platform/mpris/MediaSession.h"

#include <QElapsedTimer>

namespace kavro {

class PlayerScreenState;

// The player page as the desktop's media controls see and drive it. A child of the page.
class PlayerMediaSession : public MediaSession {
    Q_OBJECT
public:
    explicit PlayerMediaSession(PlayerScreenState* page);

    MediaSessionState mediaState() const override;
    void mediaPlay() override;
    void mediaPause() override;
    void mediaPlayPause() override;
    void mediaStop() override;
    void mediaNext() override;
    void mediaPrevious() override;
    void mediaSeekTo(qint64 positionMs) override;

    // A position further than this from where steady playback would be is a seek.
    static constexpr qint64 kJumpMillis = 1500;

private:
    void pageChanged();

    PlayerScreenState* m_page;
    MediaSessionState m_last;
    QElapsedTimer m_since;
};

}  // namespace kavro
