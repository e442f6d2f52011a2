#pragma once

#include "MpvClient.h"
#include "PlayerTrack.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <memory>

struct mpv_event;
struct mpv_node;

namespace kavro {

class ScreenSaverInhibitor;

using HttpHeaders = QList<QPair<QString, QString>>;

// One libmpv player: operations, and its state as Qt properties whose NOTIFY signals are the
// event streams a player screen consumes. Lives on the GUI thread. What the core's properties
// and events mean for playback is decided here; talking to the core is MpvClient's part.
// See docs/player.md.
class MpvPlayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
    Q_PROPERTY(qint64 duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool playing READ isPlaying NOTIFY playingChanged)
    Q_PROPERTY(bool buffering READ isBuffering NOTIFY bufferingChanged)
    Q_PROPERTY(qint64 buffer READ buffer NOTIFY bufferChanged)
    Q_PROPERTY(QList<kavro::PlayerTrack> audioTracks READ audioTracks NOTIFY tracksChanged)
    Q_PROPERTY(QList<kavro::PlayerTrack> subtitleTracks READ subtitleTracks NOTIFY tracksChanged)
    Q_PROPERTY(kavro::PlayerTrack currentAudioTrack READ currentAudioTrack NOTIFY trackChanged)
    Q_PROPERTY(kavro::PlayerTrack currentSubtitleTrack READ currentSubtitleTrack NOTIFY trackChanged)
    Q_PROPERTY(double rate READ rate NOTIFY rateChanged)
    Q_PROPERTY(int width READ width NOTIFY widthChanged)
    Q_PROPERTY(int height READ height NOTIFY heightChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(QString subtitleText READ subtitleText NOTIFY subtitleTextChanged)
    Q_PROPERTY(bool keepScreenAwake READ keepScreenAwake WRITE setKeepScreenAwake NOTIFY keepScreenAwakeChanged)
    Q_PROPERTY(bool disposed READ isDisposed NOTIFY disposedChanged)
public:
    struct Options {
        // libmpv audio output ("" = libmpv's default, "null" in tests).
        QString audioOutput;
        // true: the picture goes to a VideoSurface and opens wait for it; false: no video output.
        bool video = true;
    };

    explicit MpvPlayer(QObject* parent = nullptr);
    explicit MpvPlayer(const Options& options, QObject* parent = nullptr);
    ~MpvPlayer() override;

    // Loads the URL and starts playing; each header goes with this stream's HTTP requests
    // only. Completes once libmpv has taken the load (a video player waits for its surface).
    QCoro::Task<MpvResult> open(const QString& url, const HttpHeaders& headers = {});
    Q_INVOKABLE void play();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void playOrPause();
    Q_INVOKABLE void seek(qint64 positionMs);
    Q_INVOKABLE void setRate(double rate);
    // 0..100, clamped.
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void setAudioTrack(const kavro::PlayerTrack& track);
    // Also clears the subtitle line on screen until libmpv sends the next one.
    Q_INVOKABLE void setSubtitleTrack(const kavro::PlayerTrack& track);
    // Sets any libmpv property by name from its text form.
    QCoro::Task<MpvResult> setMpvProperty(const QString& name, const QString& value);
    // Reads any libmpv property as text (for diagnostics and tests).
    QCoro::Task<MpvResult> mpvProperty(const QString& name);
    // The same without waiting for the answer; failures are dropped.
    void setMpvPropertyDetached(const QString& name, const QString& value);
    // Stops playback and releases libmpv; the player does nothing afterwards. Safe to repeat.
    Q_INVOKABLE void dispose();

    qint64 position() const { return m_position; }
    qint64 duration() const { return m_duration; }
    bool isPlaying() const { return m_playing; }
    bool isBuffering() const { return m_buffering; }
    qint64 buffer() const { return m_buffer; }
    QList<PlayerTrack> audioTracks() const { return m_audioTracks; }
    QList<PlayerTrack> subtitleTracks() const { return m_subtitleTracks; }
    PlayerTrack currentAudioTrack() const { return m_currentAudio; }
    PlayerTrack currentSubtitleTrack() const { return m_currentSubtitle; }
    double rate() const { return m_rate; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    double volume() const { return m_volume; }
    QString subtitleText() const { return m_subtitleText; }
    bool keepScreenAwake() const { return m_keepScreenAwake; }
    void setKeepScreenAwake(bool on);
    bool isDisposed() const { return m_disposed; }
    bool hasVideo() const { return m_options.video; }

    // The core the video surface renders from (null once disposed or without video).
    MpvHandlePtr handleForRendering() const { return m_options.video ? m_client.handle() : nullptr; }
    // Called by the video surface once its render context exists: queued opens go ahead.
    void setVideoOutputReady(bool ready);
    bool isVideoOutputReady() const { return m_videoReady; }

    // The error-stream filter: the trimmed text of a libmpv log line that is reported, or a
    // null string for a line that is not.
    static QString reportableError(const QString& level, const QString& prefix, const QString& text);
    // The per-file "http-header-fields" value for these headers; headers that would break the
    // request (line breaks, a bad name) are left out.
    static QString headerFieldsValue(const HttpHeaders& headers);

Q_SIGNALS:
    void positionChanged(qint64 positionMs);
    void durationChanged(qint64 durationMs);
    void playingChanged(bool playing);
    void bufferingChanged(bool buffering);
    void bufferChanged(qint64 bufferedMs);
    void errorOccurred(const QString& message);
    void tracksChanged(const QList<kavro::PlayerTrack>& audio, const QList<kavro::PlayerTrack>& subtitles);
    void trackChanged(const kavro::PlayerTrack& audio, const kavro::PlayerTrack& subtitle);
    void rateChanged(double rate);
    void widthChanged(int width);
    void heightChanged(int height);
    // The stream opened last played to its end (not a failure, not a replacement, not dispose).
    void ended();
    void volumeChanged(double volume);
    void subtitleTextChanged(const QString& text);
    void keepScreenAwakeChanged();
    void disposedChanged();

private:
    struct QueuedOpen;

    void handleProperty(quint64 key, const MpvValue& value);
    void handleEvent(const mpv_event& event);
    void handleLogLine(const QString& level, const QString& prefix, const QString& text);
    void afterEvents();
    void issueOpen(const std::shared_ptr<QueuedOpen>& open);

    void resetForOpen();
    void endOfFile(bool error, int mpvError);
    void updatePlaybackState();
    void reportError(const QString& text);
    void reportTracks();
    void reportCurrentTracks();
    void emitPseudoTracks();
    template <typename T, typename U, typename... Args>
    bool report(T& field, U&& value, void (MpvPlayer::*changed)(Args...));

    Options m_options;
    MpvClient m_client;
    bool m_disposed = false;
    bool m_videoReady = false;
    std::shared_ptr<QueuedOpen> m_queuedOpen;

    // Playback state as libmpv reports it.
    bool m_fileActive = false;  // a load was issued and the file has not ended
    bool m_loading = false;     // from the load until playback first starts
    bool m_started = false;     // playback has begun for this file
    bool m_pauseProp = false;
    bool m_pausedForCache = false;
    bool m_seeking = false;
    bool m_errorReportedForFile = false;
    bool m_openFailurePending = false;
    int m_openFailureCode = 0;
    quint64 m_loadGeneration = 0;
    int64_t m_entryId = 0;        // libmpv's playlist entry of the last load
    bool m_entryStarted = false;  // that entry has started loading

    qint64 m_position = 0;
    qint64 m_duration = 0;
    bool m_playing = false;
    bool m_buffering = false;
    qint64 m_buffer = 0;
    QList<PlayerTrack> m_audioTracks;
    QList<PlayerTrack> m_subtitleTracks;
    PlayerTrack m_currentAudio;
    PlayerTrack m_currentSubtitle;
    double m_rate = 1.0;
    int m_width = 0;
    int m_height = 0;
    double m_volume = 100.0;
    QString m_subtitleText;
    bool m_keepScreenAwake = true;
    ScreenSaverInhibitor* m_inhibitor = nullptr;
};

}  // namespace kavro
