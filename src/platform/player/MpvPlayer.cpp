#include "MpvPlayer.h"

#include "ScreenSaverInhibitor.h"
#include "core/Redaction.h"
#include "core/SetIfChanged.h"

#include <mpv/client.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace kavro {

struct MpvPlayer::QueuedOpen {
    QString url;
    HttpHeaders headers;
    MpvRequestPtr request;
};

namespace {

// What the player observes. Each value is the key libmpv reports the property under.
enum class Observed : quint64 {
    Position = 1,
    Duration,
    Buffer,
    Pause,
    PausedForCache,
    Seeking,
    TrackList,
    Speed,
    Width,
    Height,
    Volume,
    SubtitleText,
};

struct ObservedProperty {
    Observed key;
    const char* name;
    MpvFormat format;
};

constexpr ObservedProperty kObserved[] = {
    {Observed::Position, "time-pos", MpvFormat::Double},
    {Observed::Duration, "duration", MpvFormat::Double},
    {Observed::Buffer, "demuxer-cache-time", MpvFormat::Double},
    {Observed::Pause, "pause", MpvFormat::Flag},
    {Observed::PausedForCache, "paused-for-cache", MpvFormat::Flag},
    {Observed::Seeking, "seeking", MpvFormat::Flag},
    {Observed::TrackList, "track-list", MpvFormat::Node},
    {Observed::Speed, "speed", MpvFormat::Double},
    {Observed::Width, "width", MpvFormat::Int64},
    {Observed::Height, "height", MpvFormat::Int64},
    {Observed::Volume, "volume", MpvFormat::Double},
    {Observed::SubtitleText, "sub-text", MpvFormat::String},
};

// The property's name, for setting it.
const char* nameOf(Observed key) {
    for (const ObservedProperty& p : kObserved)
        if (p.key == key)
            return p.name;
    return "";
}

QString disposedReason() { return QStringLiteral("player disposed"); }

qint64 toMillis(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::llround(seconds * 1000.0));
}

}  // namespace

// Every change the player reports goes through here or reportTracks() and reportCurrentTracks(). Once disposed
// nothing is reported (dispose reports its own changes), so a handler that disposes ends the
// sequence it was called from.
template <typename T, typename U, typename... Args>
bool MpvPlayer::report(T& field, U&& value, void (MpvPlayer::*changed)(Args...)) {
    return !m_disposed && setIfChanged(this, field, std::forward<U>(value), changed);
}

MpvPlayer::MpvPlayer(QObject* parent) : MpvPlayer(Options{}, parent) {}

MpvPlayer::MpvPlayer(const Options& options, QObject* parent) : QObject(parent), m_options(options) {
    m_inhibitor = new ScreenSaverInhibitor(this);
    MpvClient::Handlers handlers;
    handlers.property = [this](quint64 key, const MpvValue& value) { handleProperty(key, value); };
    handlers.log = [this](const QString& level, const QString& prefix, const QString& text) {
        handleLogLine(level, prefix, text);
    };
    handlers.event = [this](const mpv_event& event) { handleEvent(event); };
    handlers.drained = [this] { afterEvents(); };
    if (!m_client.start(MpvClient::Options{m_options.audioOutput, m_options.video}, std::move(handlers)))
        return;
    for (const ObservedProperty& p : kObserved)
        m_client.observe(quint64(p.key), p.name, p.format);
}

MpvPlayer::~MpvPlayer() { dispose(); }

// --- requests ---------------------------------------------------------------------------

QCoro::Task<MpvResult> MpvPlayer::mpvProperty(const QString& name) {
    if (!m_client.isOpen() || name.isEmpty())
        co_return MpvResult::failure(disposedReason());
    MpvReply reply = m_client.propertyText(name);
    co_return co_await reply;
}

void MpvPlayer::setMpvPropertyDetached(const QString& name, const QString& value) {
    if (!name.isEmpty())
        m_client.setPropertyNoReply(name.toUtf8().constData(), value);
}

QCoro::Task<MpvResult> MpvPlayer::setMpvProperty(const QString& name, const QString& value) {
    if (name.isEmpty())
        co_return MpvResult::failure(QStringLiteral("empty property name"));
    // Copied: the caller's string need not outlive the wait.
    const QString property = name;
    MpvResult result = MpvResult::failure(disposedReason());
    if (m_client.isOpen()) {
        MpvReply reply = m_client.setProperty(property, value);
        result = co_await reply;
    }
    if (!result.ok)
        result.error = property + QStringLiteral(": ") + result.error;
    co_return result;
}

// --- operations -------------------------------------------------------------------------

QString MpvPlayer::headerFieldsValue(const HttpHeaders& headers) {
    static const QRegularExpression token(QStringLiteral("^[!#$%&'*+.^_`|~0-9A-Za-z-]+$"));
    QStringList fields;
    for (const auto& [name, rawValue] : headers) {
        const QString value = rawValue.trimmed();
        // A line break would let a value start a header (or a request) of its own; a final
        // backslash would swallow the separator that follows it.
        if (!token.match(name).hasMatch() || value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')) ||
            value.contains(QChar(0)) || value.endsWith(QLatin1Char('\\')))
            continue;
        // libmpv splits this list at commas; "\," keeps one inside a value.
        QString field = name + QStringLiteral(": ") + value;
        field.replace(QLatin1Char(','), QStringLiteral("\\,"));
        fields << field;
    }
    return fields.join(QLatin1Char(','));
}

QCoro::Task<MpvResult> MpvPlayer::open(const QString& url, const HttpHeaders& headers) {
    if (!m_client.isOpen())
        co_return MpvResult::failure(disposedReason());
    if (url.trimmed().isEmpty())
        co_return MpvResult::failure(QStringLiteral("empty URL"));

    auto request = std::make_shared<QueuedOpen>();
    request->url = url.trimmed();
    request->headers = headers;
    request->request = std::make_shared<MpvRequest>();
    MpvReply reply(request->request);

    resetForOpen();
    // A handler of the reset's signals may have disposed the player.
    if (m_disposed)
        co_return MpvResult::failure(disposedReason());
    if (m_options.video && !m_videoReady) {
        // Loading before the render context exists leaves libmpv without a video output.
        if (m_queuedOpen)
            m_queuedOpen->request->finish(MpvResult::failure(QStringLiteral("superseded by a newer open")));
        m_queuedOpen = request;
    } else {
        issueOpen(request);
    }
    // `this` may be gone once this resumes; only the result is used.
    co_return co_await reply;
}

void MpvPlayer::issueOpen(const std::shared_ptr<QueuedOpen>& open) {
    if (!m_client.isOpen()) {
        open->request->finish(MpvResult::failure(disposedReason()));
        return;
    }
    // A new stream always starts playing, whatever the last one was left at.
    m_client.setPropertyNoReply(nameOf(Observed::Pause), QStringLiteral("no"));

    // The headers go with this file only, as its own option.
    QVariantMap fileOptions;
    const QString fields = headerFieldsValue(open->headers);
    if (!fields.isEmpty())
        fileOptions.insert(QStringLiteral("http-header-fields"), fields);
    const QVariantList command{QStringLiteral("loadfile"), open->url, QStringLiteral("replace"), fileOptions};
    // Answers come while the client (a member) lives, so `this` is still there.
    const quint64 generation = m_loadGeneration;
    m_client.command(open->request, command, [this, generation](bool ok, const QVariant& result) {
        if (m_loadGeneration != generation)
            return;
        if (!ok) {
            m_fileActive = false;
            m_loading = false;
            updatePlaybackState();
            return;
        }
        // Tells this stream's events from those of the one it replaces.
        const QVariant entry = result.toMap().value(QStringLiteral("playlist_entry_id"));
        if (entry.typeId() == QMetaType::LongLong)
            m_entryId = entry.toLongLong();
    });
}

void MpvPlayer::setVideoOutputReady(bool ready) {
    if (m_videoReady == ready)
        return;
    m_videoReady = ready;
    if (ready && m_queuedOpen)
        issueOpen(std::exchange(m_queuedOpen, {}));
}

void MpvPlayer::play() { m_client.setPropertyNoReply(nameOf(Observed::Pause), QStringLiteral("no")); }

void MpvPlayer::pause() { m_client.setPropertyNoReply(nameOf(Observed::Pause), QStringLiteral("yes")); }

void MpvPlayer::playOrPause() { m_pauseProp ? play() : pause(); }

void MpvPlayer::seek(qint64 positionMs) {
    if (!m_client.isOpen() || !m_fileActive)
        return;
    const double seconds = double(qMax<qint64>(0, positionMs)) / 1000.0;
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    m_client.commandNoReply({"seek", target.constData(), "absolute"});
}

void MpvPlayer::setRate(double rate) {
    if (!std::isfinite(rate) || rate <= 0)
        return;
    m_client.setPropertyNoReply(nameOf(Observed::Speed), QString::number(rate, 'g', 6));
}

void MpvPlayer::setVolume(double volume) {
    if (!std::isfinite(volume))
        return;
    volume = std::clamp(volume, 0.0, 100.0);
    report(m_volume, volume, &MpvPlayer::volumeChanged);
    m_client.setPropertyNoReply(nameOf(Observed::Volume), QString::number(volume, 'g', 6));
}

void MpvPlayer::setAudioTrack(const PlayerTrack& track) {
    if (!track.isValid() || m_disposed)
        return;
    m_client.setPropertyNoReply("aid", track.id);
    m_currentAudio = track;
    reportCurrentTracks();
}

void MpvPlayer::setSubtitleTrack(const PlayerTrack& track) {
    if (!track.isValid() || m_disposed)
        return;
    m_client.setPropertyNoReply("sid", track.id);
    m_currentSubtitle = track;
    // The old track's line must not stay up until the new track speaks.
    report(m_subtitleText, QString(), &MpvPlayer::subtitleTextChanged);
    reportCurrentTracks();
}

void MpvPlayer::setKeepScreenAwake(bool on) {
    if (report(m_keepScreenAwake, on, &MpvPlayer::keepScreenAwakeChanged))
        updatePlaybackState();
}

void MpvPlayer::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    m_client.close(disposedReason());
    if (m_queuedOpen)
        std::exchange(m_queuedOpen, {})->request->finish(MpvResult::failure(disposedReason()));
    m_fileActive = false;
    m_loading = false;
    m_started = false;
    if (m_inhibitor) {
        m_inhibitor->setInhibited(false);
        delete std::exchange(m_inhibitor, nullptr);
    }
    // The only reports after this point; everything else stays quiet (see report()).
    setIfChanged(this, m_buffering, false, &MpvPlayer::bufferingChanged);
    setIfChanged(this, m_playing, false, &MpvPlayer::playingChanged);
    Q_EMIT disposedChanged();
}

// --- events -----------------------------------------------------------------------------

void MpvPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_START_FILE: {
        const auto* start = static_cast<const mpv_event_start_file*>(event.data);
        if (m_entryId != 0 && start->playlist_entry_id == m_entryId)
            m_entryStarted = true;
        break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
        if (m_entryStarted && m_fileActive) {
            // Playback (re)starts: loading or a seek is over, whatever the property
            // notifications that follow this event still say.
            m_loading = false;
            m_seeking = false;
            m_started = true;
            updatePlaybackState();
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        // Only the end of the stream opened last counts; a replaced one ends too.
        if (m_entryId == 0 || end->playlist_entry_id != m_entryId)
            break;
        const bool reachedEnd = end->reason == MPV_END_FILE_REASON_EOF && m_started;
        const quint64 generation = m_loadGeneration;
        endOfFile(end->reason == MPV_END_FILE_REASON_ERROR, end->error);
        // After the playing state, whose handlers may have disposed or opened another stream.
        if (reachedEnd && !m_disposed && generation == m_loadGeneration)
            Q_EMIT ended();
        break;
    }
    case MPV_EVENT_SHUTDOWN:
        endOfFile(false, 0);
        break;
    default:
        break;
    }
}

void MpvPlayer::handleProperty(quint64 key, const MpvValue& value) {
    // Values of a stream that is being replaced are not this stream's.
    const bool current = m_entryStarted && m_fileActive && value.isSet();
    switch (Observed(key)) {
    case Observed::Position:
        if (current)
            report(m_position, toMillis(value.toDouble()), &MpvPlayer::positionChanged);
        break;
    case Observed::Duration:
        if (current)
            report(m_duration, toMillis(value.toDouble()), &MpvPlayer::durationChanged);
        break;
    case Observed::Buffer:
        if (current)
            report(m_buffer, toMillis(value.toDouble()), &MpvPlayer::bufferChanged);
        break;
    case Observed::Pause:
        m_pauseProp = value.toBool();
        updatePlaybackState();
        break;
    case Observed::PausedForCache:
        m_pausedForCache = value.toBool();
        updatePlaybackState();
        break;
    case Observed::Seeking:
        m_seeking = value.toBool();
        updatePlaybackState();
        break;
    case Observed::TrackList:
        if (current && value.node()) {
            auto audio = PlayerTrack::listFromTrackList(*value.node(), PlayerTrack::Kind::Audio);
            auto subtitles = PlayerTrack::listFromTrackList(*value.node(), PlayerTrack::Kind::Subtitle);
            if (audio != m_audioTracks || subtitles != m_subtitleTracks) {
                m_audioTracks = std::move(audio);
                m_subtitleTracks = std::move(subtitles);
                reportTracks();
            }
        }
        break;
    case Observed::Speed:
        if (value.toDouble() > 0)
            report(m_rate, value.toDouble(), &MpvPlayer::rateChanged);
        break;
    case Observed::Width:
        report(m_width, int(std::clamp<qint64>(value.toInt(), 0, 1 << 20)), &MpvPlayer::widthChanged);
        break;
    case Observed::Height:
        report(m_height, int(std::clamp<qint64>(value.toInt(), 0, 1 << 20)), &MpvPlayer::heightChanged);
        break;
    case Observed::Volume:
        if (value.isSet())
            report(m_volume, std::clamp(value.toDouble(), 0.0, 100.0), &MpvPlayer::volumeChanged);
        break;
    case Observed::SubtitleText:
        report(m_subtitleText, value.toString(), &MpvPlayer::subtitleTextChanged);
        break;
    }
}

void MpvPlayer::handleLogLine(const QString& level, const QString& prefix, const QString& text) {
    const QString reported = reportableError(level, prefix, text);
    if (!reported.isNull())
        reportError(reported);
}

void MpvPlayer::afterEvents() {
    // A load that failed without any reported log line still has to say so. Decided once the
    // queue is read: libmpv hands out a file's end before the log lines written just before it.
    if (!std::exchange(m_openFailurePending, false) || m_errorReportedForFile)
        return;
    reportError(QStringLiteral("Failed to open the stream (%1).").arg(QString::fromUtf8(mpv_error_string(m_openFailureCode))));
}

QString MpvPlayer::reportableError(const QString& level, const QString& prefix, const QString& text) {
    if (level != QLatin1String("error"))
        return {};
    const QString trimmed = text.trimmed();
    static const QStringList modules = {QStringLiteral("file"), QStringLiteral("vd"), QStringLiteral("ad"),
                                        QStringLiteral("cplayer"), QStringLiteral("stream")};
    if (modules.contains(prefix))
        return trimmed;
    if (prefix == QLatin1String("ffmpeg") && trimmed.startsWith(QLatin1String("tcp:")))
        return trimmed;
    return {};
}

// --- state ------------------------------------------------------------------------------

void MpvPlayer::reportTracks() {
    if (!m_disposed)
        Q_EMIT tracksChanged(m_audioTracks, m_subtitleTracks);
}

void MpvPlayer::reportCurrentTracks() {
    if (!m_disposed)
        Q_EMIT trackChanged(m_currentAudio, m_currentSubtitle);
}

void MpvPlayer::resetForOpen() {
    ++m_loadGeneration;
    m_entryId = 0;
    m_entryStarted = false;
    m_fileActive = true;
    m_loading = true;
    m_started = false;
    m_seeking = false;
    m_pausedForCache = false;
    m_pauseProp = false;
    m_errorReportedForFile = false;
    m_openFailurePending = false;
    report(m_position, 0, &MpvPlayer::positionChanged);
    report(m_duration, 0, &MpvPlayer::durationChanged);
    report(m_buffer, 0, &MpvPlayer::bufferChanged);
    report(m_subtitleText, QString(), &MpvPlayer::subtitleTextChanged);
    emitPseudoTracks();
    updatePlaybackState();
}

void MpvPlayer::endOfFile(bool error, int mpvError) {
    const bool neverStarted = !m_started;
    m_fileActive = false;
    m_loading = false;
    m_started = false;
    m_seeking = false;
    m_pausedForCache = false;
    if (error && neverStarted) {
        // Decided after the drain: the log lines of this failure come after its end event.
        m_openFailurePending = true;
        m_openFailureCode = mpvError;
    }
    report(m_subtitleText, QString(), &MpvPlayer::subtitleTextChanged);
    emitPseudoTracks();
    updatePlaybackState();
}

void MpvPlayer::emitPseudoTracks() {
    if (m_disposed)
        return;
    m_audioTracks = m_subtitleTracks = PlayerTrack::pseudoList();
    reportTracks();
    if (m_disposed)
        return;
    m_currentAudio = m_currentSubtitle = PlayerTrack::automatic();
    reportCurrentTracks();
}

void MpvPlayer::updatePlaybackState() {
    if (m_disposed)
        return;
    auto playingNow = [this] { return m_fileActive && m_started && !m_pauseProp; };
    if (m_inhibitor)
        m_inhibitor->setInhibited(playingNow() && m_keepScreenAwake);
    report(m_buffering, m_fileActive && (m_loading || m_pausedForCache || m_seeking), &MpvPlayer::bufferingChanged);
    // Worked out after that signal: its handlers may have changed the state (disposed, opened).
    report(m_playing, playingNow(), &MpvPlayer::playingChanged);
}

void MpvPlayer::reportError(const QString& text) {
    if (m_disposed)
        return;
    m_errorReportedForFile = true;
    // libmpv's lines can carry the stream's address with its token.
    Q_EMIT errorOccurred(redactSecrets(text));
}

}  // namespace kavro
