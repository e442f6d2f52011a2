#pragma once

#include <QObject>
#include <QString>

namespace kavro {

// What the desktop's media controls see of the stream that plays.
struct MediaSessionState {
    QString title;
    QString subtitle;  // the detail line: the episode, or the kind and year
    QString artUrl;
    qint64 durationMs = 0;
    qint64 positionMs = 0;
    bool playing = false;
    bool canGoNext = false;
    bool canGoPrevious = false;

    bool canSeek() const { return durationMs > 0; }
    bool operator==(const MediaSessionState&) const = default;
};

// A page that plays, as the desktop's media controls drive it.
class MediaSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual MediaSessionState mediaState() const = 0;
    virtual void mediaPlay() = 0;
    virtual void mediaPause() = 0;
    virtual void mediaPlayPause() = 0;
    // Stops watching: the page closes.
    virtual void mediaStop() = 0;
    virtual void mediaNext() = 0;
    virtual void mediaPrevious() = 0;
    virtual void mediaSeekTo(qint64 positionMs) = 0;

Q_SIGNALS:
    // Anything of mediaState() but the steady advance of the position.
    void mediaStateChanged();
    // The position jumped (a seek from anywhere), to `positionMs`.
    void mediaSeeked(qint64 positionMs);
};

}  // namespace kavro
