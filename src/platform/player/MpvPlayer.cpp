#include "MpvPlayer.h"

#include "PlayerEngine.h"
#include "ScreenSaverInhibitor.h"

#include <mpv/client.h>

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <functional>

namespace kavro {

MpvHandle::~MpvHandle() {
    if (m_handle)
        mpv_terminate_destroy(m_handle);
}

// One asynchronous libmpv request. The awaiting coroutine is always resumed from the event
// loop, never from inside a player call, so a continuation can safely dispose the player.
struct MpvPlayer::Pending {
    bool done = false;
    MpvResult result;
    QString value;
    std::coroutine_handle<> waiter;
    // Runs on the GUI thread when libmpv answers (error < 0 on failure).
    std::function<void(int error, const mpv_node* result)> onReply;

    void finish(MpvResult r) {
        if (done)
            return;
        done = true;
        result = std::move(r);
        if (waiter) {
            auto h = std::exchange(waiter, {});
            QMetaObject::invokeMethod(QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }
};

struct MpvPlayer::ReplyAwaiter {
    std::shared_ptr<Pending> pending;
    bool await_ready() const noexcept { return pending->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { pending->waiter = h; }
    MpvResult await_resume() const { return pending->result; }
};

struct MpvPlayer::QueuedOpen {
    QString url;
    HttpHeaders headers;
    std::shared_ptr<Pending> pending;
};

namespace {

constexpr quint64 kNoReply = 0;

const char* const kObserved[][2] = {
    // name, format (s = string, d = double, f = flag, i = int64, n = node)
    {"time-pos", "d"},      {"duration", "d"},    {"demuxer-cache-time", "d"},
    {"pause", "f"},         {"paused-for-cache", "f"}, {"seeking", "f"},
    {"track-list", "n"},    {"speed", "d"},       {"width", "i"},
    {"height", "i"},        {"volume", "d"},      {"sub-text", "s"},
};

mpv_format formatOf(char c) {
    switch (c) {
    case 's': return MPV_FORMAT_STRING;
    case 'd': return MPV_FORMAT_DOUBLE;
    case 'f': return MPV_FORMAT_FLAG;
    case 'i': return MPV_FORMAT_INT64;
    default: return MPV_FORMAT_NODE;
    }
}

QString systemCaBundle() {
    static const char* const candidates[] = {
        "/etc/ssl/certs/ca-certificates.crt",  // Debian, Ubuntu, Arch
        "/etc/pki/tls/certs/ca-bundle.crt",    // Fedora, RHEL
        "/etc/ssl/ca-bundle.pem",              // openSUSE
        "/etc/ssl/cert.pem",                   // Alpine
    };
    for (const char* path : candidates)
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

qint64 toMillis(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0)
        return 0;
    return qint64(std::llround(seconds * 1000.0));
}

const mpv_node* nodeMapValue(const mpv_node* map, const char* key) {
    if (!map || map->format != MPV_FORMAT_NODE_MAP || !map->u.list)
        return nullptr;
    for (int i = 0; i < map->u.list->num; ++i)
        if (map->u.list->keys && qstrcmp(map->u.list->keys[i], key) == 0)
            return &map->u.list->values[i];
    return nullptr;
}

}  // namespace

MpvPlayer::MpvPlayer(QObject* parent) : MpvPlayer(Options{}, parent) {}

MpvPlayer::MpvPlayer(const Options& options, QObject* parent) : QObject(parent), m_options(options) {
    m_inhibitor = new ScreenSaverInhibitor(this);
    initialize();
}

MpvPlayer::~MpvPlayer() { dispose(); }

void MpvPlayer::initialize() {
    if (!PlayerEngine::initialize())
        return;
    mpv_handle* h = mpv_create();
    if (!h) {
        QTextStream(stdout) << "[KAVRO Player]: mpv_create() falló" << Qt::endl;
        return;
    }
    m_handle = std::make_shared<MpvHandle>(h);

    auto opt = [h](const char* name, const QString& value) {
        mpv_set_option_string(h, name, value.toUtf8().constData());
    };
    // Nothing from the user's mpv setup, no scripts, no window or input handling of its own.
    opt("config", QStringLiteral("no"));
    opt("load-scripts", QStringLiteral("no"));
    opt("terminal", QStringLiteral("no"));
    opt("input-default-bindings", QStringLiteral("no"));
    opt("input-vo-keyboard", QStringLiteral("no"));
    opt("osc", QStringLiteral("no"));
    opt("osd-level", QStringLiteral("0"));
    opt("force-window", QStringLiteral("no"));
    opt("stop-screensaver", QStringLiteral("no"));  // done through the session bus instead
    opt("idle", QStringLiteral("yes"));
    opt("keep-open", QStringLiteral("no"));
    opt("vo", m_options.video ? QStringLiteral("libmpv") : QStringLiteral("null"));
    if (!m_options.audioOutput.isEmpty())
        opt("ao", m_options.audioOutput);
    opt("audio-client-name", QStringLiteral("kavro"));
    // Safe network defaults: never hand a URL to yt-dlp, always check TLS peers.
    opt("ytdl", QStringLiteral("no"));
    opt("tls-verify", QStringLiteral("yes"));
    const QString caBundle = systemCaBundle();
    if (!caBundle.isEmpty())
        opt("tls-ca-file", caBundle);
    opt("hwdec", QStringLiteral("auto-safe"));
    // Cheap scalers: the surface asks for low filter quality.
    opt("scale", QStringLiteral("bilinear"));
    opt("dscale", QStringLiteral("bilinear"));
    opt("cscale", QStringLiteral("bilinear"));
    // Subtitles are drawn by the surface from "sub-text"; libmpv keeps decoding them.
    opt("sub-visibility", QStringLiteral("no"));

    if (mpv_initialize(h) < 0) {
        QTextStream(stdout) << "[KAVRO Player]: mpv_initialize() falló" << Qt::endl;
        m_handle.reset();
        return;
    }
    mpv_request_log_messages(h, "error");
    for (const auto& p : kObserved)
        mpv_observe_property(h, 0, p[0], formatOf(p[1][0]));
    mpv_set_wakeup_callback(h, &wakeup, this);
}

// --- requests ---------------------------------------------------------------------------

std::shared_ptr<MpvPlayer::Pending> MpvPlayer::newPending(quint64* id) {
    auto pending = std::make_shared<Pending>();
    *id = m_nextReplyId++;
    m_pending.emplace(*id, pending);
    return pending;
}

void MpvPlayer::finishPending(quint64 id, int error, const mpv_node* result) {
    auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    auto pending = it->second;
    m_pending.erase(it);
    if (pending->onReply)
        pending->onReply(error, result);
    pending->finish(error >= 0 ? MpvResult::success(pending->value)
                               : MpvResult::failure(QString::fromUtf8(mpv_error_string(error))));
}

void MpvPlayer::failAllPending(const QString& reason) {
    auto pending = std::exchange(m_pending, {});
    for (auto& [id, p] : pending)
        p->finish(MpvResult::failure(reason));
    if (m_queuedOpen)
        std::exchange(m_queuedOpen, {})->pending->finish(MpvResult::failure(reason));
}

MpvPlayer::ReplyAwaiter MpvPlayer::setPropertyAsync(const QString& name, const QString& value) {
    quint64 id = 0;
    auto pending = newPending(&id);
    if (!m_handle) {
        m_pending.erase(id);
        pending->finish(MpvResult::failure(QStringLiteral("player disposed")));
        return {pending};
    }
    const QByteArray n = name.toUtf8();
    QByteArray v = value.toUtf8();
    char* data = v.data();
    const int r = mpv_set_property_async(m_handle->get(), id, n.constData(), MPV_FORMAT_STRING, &data);
    if (r < 0)
        finishPending(id, r, nullptr);
    return {pending};
}

QCoro::Task<MpvResult> MpvPlayer::mpvProperty(const QString& name) {
    quint64 id = 0;
    auto pending = newPending(&id);
    if (!m_handle || name.isEmpty()) {
        m_pending.erase(id);
        co_return MpvResult::failure(QStringLiteral("player disposed"));
    }
    const int r = mpv_get_property_async(m_handle->get(), id, name.toUtf8().constData(), MPV_FORMAT_STRING);
    if (r < 0)
        finishPending(id, r, nullptr);
    co_return co_await ReplyAwaiter{pending};
}

void MpvPlayer::setMpvPropertyDetached(const QString& name, const QString& value) {
    if (!name.isEmpty())
        setPropertyNoReply(name.toUtf8().constData(), value);
}

void MpvPlayer::setPropertyNoReply(const char* name, const QString& value) {
    if (!m_handle)
        return;
    QByteArray v = value.toUtf8();
    char* data = v.data();
    mpv_set_property_async(m_handle->get(), kNoReply, name, MPV_FORMAT_STRING, &data);
}

QCoro::Task<MpvResult> MpvPlayer::setMpvProperty(const QString& name, const QString& value) {
    if (name.isEmpty())
        co_return MpvResult::failure(QStringLiteral("empty property name"));
    MpvResult r = co_await setPropertyAsync(name, value);
    if (!r.ok)
        r.error = name + QStringLiteral(": ") + r.error;
    co_return r;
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
    if (!m_handle)
        co_return MpvResult::failure(QStringLiteral("player disposed"));
    if (url.trimmed().isEmpty())
        co_return MpvResult::failure(QStringLiteral("empty URL"));

    auto request = std::make_shared<QueuedOpen>();
    request->url = url.trimmed();
    request->headers = headers;
    request->pending = std::make_shared<Pending>();
    ReplyAwaiter awaiter{request->pending};

    resetForOpen();
    if (m_options.video && !m_videoReady) {
        // Loading before the render context exists leaves libmpv without a video output.
        if (m_queuedOpen)
            m_queuedOpen->pending->finish(MpvResult::failure(QStringLiteral("superseded by a newer open")));
        m_queuedOpen = request;
    } else {
        issueOpen(request);
    }
    // `this` may be gone once this resumes; only the result is used.
    co_return co_await awaiter;
}

void MpvPlayer::issueOpen(const std::shared_ptr<QueuedOpen>& request) {
    if (!m_handle) {
        request->pending->finish(MpvResult::failure(QStringLiteral("player disposed")));
        return;
    }
    // A new stream always starts playing, whatever the last one was left at.
    setPropertyNoReply("pause", QStringLiteral("no"));

    const QByteArray url = request->url.toUtf8();
    const QByteArray fields = headerFieldsValue(request->headers).toUtf8();

    char* optKeys[1] = {const_cast<char*>("http-header-fields")};
    mpv_node optValues[1];
    optValues[0].format = MPV_FORMAT_STRING;
    optValues[0].u.string = const_cast<char*>(fields.constData());
    mpv_node_list optList{fields.isEmpty() ? 0 : 1, optValues, optKeys};

    mpv_node args[4];
    args[0].format = MPV_FORMAT_STRING;
    args[0].u.string = const_cast<char*>("loadfile");
    args[1].format = MPV_FORMAT_STRING;
    args[1].u.string = const_cast<char*>(url.constData());
    args[2].format = MPV_FORMAT_STRING;
    args[2].u.string = const_cast<char*>("replace");
    args[3].format = MPV_FORMAT_NODE_MAP;
    args[3].u.list = &optList;
    mpv_node_list argList{4, args, nullptr};
    mpv_node command;
    command.format = MPV_FORMAT_NODE_ARRAY;
    command.u.list = &argList;

    quint64 id = m_nextReplyId++;
    auto pending = request->pending;
    const quint64 generation = m_loadGeneration;
    QPointer<MpvPlayer> self(this);
    pending->onReply = [self, generation](int error, const mpv_node* result) {
        if (!self || self->m_loadGeneration != generation)
            return;
        if (error < 0) {
            self->m_fileActive = false;
            self->m_loading = false;
            self->updatePlaybackState();
            return;
        }
        // Tells this stream's events from those of the one it replaces.
        const mpv_node* entry = nodeMapValue(result, "playlist_entry_id");
        if (entry && entry->format == MPV_FORMAT_INT64)
            self->m_entryId = entry->u.int64;
    };
    m_pending.emplace(id, pending);
    const int r = mpv_command_node_async(m_handle->get(), id, &command);
    if (r < 0)
        finishPending(id, r, nullptr);
}

void MpvPlayer::setVideoOutputReady(bool ready) {
    if (m_videoReady == ready)
        return;
    m_videoReady = ready;
    if (ready && m_queuedOpen)
        issueOpen(std::exchange(m_queuedOpen, {}));
}

void MpvPlayer::play() { setPropertyNoReply("pause", QStringLiteral("no")); }

void MpvPlayer::pause() { setPropertyNoReply("pause", QStringLiteral("yes")); }

void MpvPlayer::playOrPause() { m_pauseProp ? play() : pause(); }

void MpvPlayer::seek(qint64 positionMs) {
    if (!m_handle || !m_fileActive)
        return;
    const double seconds = double(qMax<qint64>(0, positionMs)) / 1000.0;
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* args[] = {"seek", target.constData(), "absolute", nullptr};
    mpv_command_async(m_handle->get(), kNoReply, args);
}

void MpvPlayer::setRate(double rate) {
    if (!std::isfinite(rate) || rate <= 0)
        return;
    setPropertyNoReply("speed", QString::number(rate, 'g', 6));
}

void MpvPlayer::setVolume(double volume) {
    if (!std::isfinite(volume))
        return;
    volume = std::clamp(volume, 0.0, 100.0);
    if (m_volume != volume) {
        m_volume = volume;
        Q_EMIT volumeChanged(m_volume);
    }
    setPropertyNoReply("volume", QString::number(volume, 'g', 6));
}

void MpvPlayer::setAudioTrack(const PlayerTrack& track) {
    if (!track.isValid() || m_disposed)
        return;
    setPropertyNoReply("aid", track.id);
    m_currentAudio = track;
    Q_EMIT trackChanged(m_currentAudio, m_currentSubtitle);
}

void MpvPlayer::setSubtitleTrack(const PlayerTrack& track) {
    if (!track.isValid() || m_disposed)
        return;
    setPropertyNoReply("sid", track.id);
    m_currentSubtitle = track;
    // The old track's line must not stay up until the new track speaks.
    setSubtitleText(QString());
    Q_EMIT trackChanged(m_currentAudio, m_currentSubtitle);
}

void MpvPlayer::setKeepScreenAwake(bool on) {
    if (m_keepScreenAwake == on)
        return;
    m_keepScreenAwake = on;
    updatePlaybackState();
    Q_EMIT keepScreenAwakeChanged();
}

void MpvPlayer::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    failAllPending(QStringLiteral("player disposed"));
    if (m_handle) {
        mpv_handle* h = m_handle->get();
        // After this returns no wake-up is running or will run.
        mpv_set_wakeup_callback(h, nullptr, nullptr);
        // The video surface may hold the core a little longer (its render context goes
        // first); playback stops now all the same.
        const char* stop[] = {"stop", nullptr};
        mpv_command_async(h, kNoReply, stop);
        m_handle.reset();
    }
    m_fileActive = false;
    m_loading = false;
    m_started = false;
    updatePlaybackState();
    if (m_inhibitor) {
        m_inhibitor->setInhibited(false);
        delete std::exchange(m_inhibitor, nullptr);
    }
    Q_EMIT disposedChanged();
}

// --- events -----------------------------------------------------------------------------

void MpvPlayer::wakeup(void* ctx) {
    auto* player = static_cast<MpvPlayer*>(ctx);
    // Runs on a libmpv thread: only queue one drain onto the player's thread.
    if (player->m_wakeQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(
        player, [player] { player->drainEvents(); }, Qt::QueuedConnection);
}

void MpvPlayer::drainEvents() {
    if (!m_handle)
        return;
    // Keeps the core alive while its events are read, even if a handler disposes the player.
    const MpvHandlePtr keep = m_handle;
    QPointer<MpvPlayer> self(this);
    m_wakeQueued = false;
    while (self && m_handle) {
        mpv_event* event = mpv_wait_event(keep->get(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    if (!self)
        return;
    // A load that failed without any reported log line still has to say so.
    if (m_openFailurePending) {
        m_openFailurePending = false;
        if (!m_errorReportedForFile && !m_disposed)
            reportError(QStringLiteral("Failed to open the stream (%1).")
                            .arg(QString::fromUtf8(mpv_error_string(m_openFailureCode))));
    }
}

void MpvPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
        const QString text = reportableError(QString::fromUtf8(msg->level), QString::fromUtf8(msg->prefix),
                                             QString::fromUtf8(msg->text));
        if (!text.isNull())
            reportError(text);
        break;
    }
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        auto it = m_pending.find(event.reply_userdata);
        if (it != m_pending.end() && event.error >= 0 && prop && prop->format == MPV_FORMAT_STRING && prop->data)
            it->second->value = QString::fromUtf8(*static_cast<char**>(prop->data));
        finishPending(event.reply_userdata, event.error, nullptr);
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        if (event.reply_userdata == kNoReply)
            break;
        const mpv_node* result = nullptr;
        if (event.event_id == MPV_EVENT_COMMAND_REPLY && event.data)
            result = &static_cast<const mpv_event_command*>(event.data)->result;
        finishPending(event.reply_userdata, event.error, result);
        break;
    }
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
        endOfFile(end->reason == MPV_END_FILE_REASON_ERROR, end->error);
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_SHUTDOWN:
        endOfFile(false, 0);
        break;
    default:
        break;
    }
}

void MpvPlayer::handlePropertyChange(const mpv_event& event) {
    const auto* prop = static_cast<const mpv_event_property*>(event.data);
    const QByteArray name(prop->name);
    const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
    auto asDouble = [&] { return has && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double*>(prop->data) : 0.0; };
    auto asFlag = [&] { return has && prop->format == MPV_FORMAT_FLAG && *static_cast<int*>(prop->data) != 0; };
    auto asInt = [&] { return has && prop->format == MPV_FORMAT_INT64 ? *static_cast<int64_t*>(prop->data) : 0; };
    // Values of a stream that is being replaced are not this stream's.
    const bool current = m_entryStarted && m_fileActive;

    if (name == "time-pos") {
        if (current && has)
            setPosition(toMillis(asDouble()));
    } else if (name == "duration") {
        if (current && has)
            setDuration(toMillis(asDouble()));
    } else if (name == "demuxer-cache-time") {
        if (current && has)
            setBuffer(toMillis(asDouble()));
    } else if (name == "pause") {
        m_pauseProp = asFlag();
        updatePlaybackState();
    } else if (name == "paused-for-cache") {
        m_pausedForCache = asFlag();
        updatePlaybackState();
    } else if (name == "seeking") {
        m_seeking = asFlag();
        updatePlaybackState();
    } else if (name == "track-list") {
        if (current && has && prop->format == MPV_FORMAT_NODE)
            handleTrackList(*static_cast<mpv_node*>(prop->data));
    } else if (name == "speed") {
        if (has && asDouble() > 0 && asDouble() != m_rate) {
            m_rate = asDouble();
            Q_EMIT rateChanged(m_rate);
        }
    } else if (name == "width" || name == "height") {
        const int value = int(std::clamp<int64_t>(asInt(), 0, 1 << 20));
        int& field = name == "width" ? m_width : m_height;
        if (field != value) {
            field = value;
            name == "width" ? Q_EMIT widthChanged(value) : Q_EMIT heightChanged(value);
        }
    } else if (name == "volume") {
        if (has && asDouble() != m_volume) {
            m_volume = std::clamp(asDouble(), 0.0, 100.0);
            Q_EMIT volumeChanged(m_volume);
        }
    } else if (name == "sub-text") {
        setSubtitleText(has && prop->format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char**>(prop->data))
                                                                 : QString());
    }
}

void MpvPlayer::handleTrackList(const mpv_node& node) {
    auto audio = PlayerTrack::listFromTrackList(node, PlayerTrack::Kind::Audio);
    auto subtitles = PlayerTrack::listFromTrackList(node, PlayerTrack::Kind::Subtitle);
    if (audio == m_audioTracks && subtitles == m_subtitleTracks)
        return;
    m_audioTracks = std::move(audio);
    m_subtitleTracks = std::move(subtitles);
    Q_EMIT tracksChanged(m_audioTracks, m_subtitleTracks);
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
    setPosition(0);
    setDuration(0);
    setBuffer(0);
    setSubtitleText(QString());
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
    setSubtitleText(QString());
    emitPseudoTracks();
    updatePlaybackState();
}

void MpvPlayer::emitPseudoTracks() {
    m_audioTracks = PlayerTrack::pseudoList();
    m_subtitleTracks = PlayerTrack::pseudoList();
    Q_EMIT tracksChanged(m_audioTracks, m_subtitleTracks);
    m_currentAudio = PlayerTrack::automatic();
    m_currentSubtitle = PlayerTrack::automatic();
    Q_EMIT trackChanged(m_currentAudio, m_currentSubtitle);
}

void MpvPlayer::updatePlaybackState() {
    const bool playing = m_fileActive && m_started && !m_pauseProp;
    const bool buffering = m_fileActive && (m_loading || m_pausedForCache || m_seeking);
    if (m_inhibitor)
        m_inhibitor->setInhibited(playing && m_keepScreenAwake);
    if (buffering != m_buffering) {
        m_buffering = buffering;
        Q_EMIT bufferingChanged(buffering);
    }
    if (playing != m_playing) {
        m_playing = playing;
        Q_EMIT playingChanged(playing);
    }
}

void MpvPlayer::reportError(const QString& text) {
    m_errorReportedForFile = true;
    Q_EMIT errorOccurred(text);
}

void MpvPlayer::setPosition(qint64 ms) {
    if (ms == m_position)
        return;
    m_position = ms;
    Q_EMIT positionChanged(ms);
}

void MpvPlayer::setDuration(qint64 ms) {
    if (ms == m_duration)
        return;
    m_duration = ms;
    Q_EMIT durationChanged(ms);
}

void MpvPlayer::setBuffer(qint64 ms) {
    if (ms == m_buffer)
        return;
    m_buffer = ms;
    Q_EMIT bufferChanged(ms);
}

void MpvPlayer::setSubtitleText(const QString& text) {
    if (text == m_subtitleText)
        return;
    m_subtitleText = text;
    Q_EMIT subtitleTextChanged(text);
}

}  // namespace kavro
