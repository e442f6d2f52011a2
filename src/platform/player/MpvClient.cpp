/*
 * Drives one libmpv core through asynchronous calls and turns its event queue into finished
 * requests and handler calls. start() has to succeed first; until then requests fail at once and
 * the no-reply calls do nothing. A request waits in m_waiting under a fresh id that libmpv returns
 * with its reply, by which finish() finds and completes it. A libmpv thread calls wakeup(), which
 * touches just the atomic flag and posts drain(); the other state has no lock and must stay on the
 * client's thread.
 */
#include "MpvClient.h"

#include "MpvNode.h"
#include "PlayerEngine.h"
#include "core/Redaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTextStream>

namespace kavro {

MpvHandle::~MpvHandle() {
    if (m_handle)
        mpv_terminate_destroy(m_handle);
}

// The result is stored before the waiter is woken, because await_resume() reads it from here. With
// no waiter yet, m_done alone is enough: a later co_await finds the request ready and does not
// suspend.
void MpvRequest::finish(MpvResult result) {
    if (m_done)
        return;
    m_done = true;
    m_result = std::move(result);
    if (m_waiter) {
        // Clears the handle before posting, so the coroutine can be resumed from here once at
        // most.
        auto waiter = std::exchange(m_waiter, {});
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
}

bool MpvValue::isSet() const { return m_format != MPV_FORMAT_NONE && m_data; }

double MpvValue::toDouble() const {
    return isSet() && m_format == MPV_FORMAT_DOUBLE ? *static_cast<const double*>(m_data) : 0.0;
}

bool MpvValue::toBool() const { return isSet() && m_format == MPV_FORMAT_FLAG && *static_cast<const int*>(m_data) != 0; }

qint64 MpvValue::toInt() const {
    return isSet() && m_format == MPV_FORMAT_INT64 ? *static_cast<const int64_t*>(m_data) : 0;
}

QString MpvValue::toString() const {
    // For strings the data points to a char pointer, not to the characters, hence the extra
    // dereference.
    return isSet() && m_format == MPV_FORMAT_STRING ? QString::fromUtf8(*static_cast<char* const*>(m_data)) : QString();
}

const mpv_node* MpvValue::node() const {
    return isSet() && m_format == MPV_FORMAT_NODE ? static_cast<const mpv_node*>(m_data) : nullptr;
}

namespace {

// Requests whose answer nobody awaits.
constexpr quint64 kNoReply = 0;

struct LogLevel {
    const char* name;
    int level;
};
// The numbers rise with the amount of detail, so "at this level or more serious" is a simple <=
// comparison.
constexpr LogLevel kLogLevels[] = {
    {"fatal", MPV_LOG_LEVEL_FATAL}, {"error", MPV_LOG_LEVEL_ERROR}, {"warn", MPV_LOG_LEVEL_WARN},
    {"info", MPV_LOG_LEVEL_INFO},   {"v", MPV_LOG_LEVEL_V},         {"debug", MPV_LOG_LEVEL_DEBUG},
    {"trace", MPV_LOG_LEVEL_TRACE},
};

int logLevelNumber(const QString& name) {
    for (const LogLevel& l : kLogLevels)
        if (name == QLatin1String(l.name))
            return l.level;
    return -1;
}

mpv_format formatOf(MpvFormat format) {
    switch (format) {
    case MpvFormat::String: return MPV_FORMAT_STRING;
    case MpvFormat::Flag: return MPV_FORMAT_FLAG;
    case MpvFormat::Int64: return MPV_FORMAT_INT64;
    case MpvFormat::Double: return MPV_FORMAT_DOUBLE;
    case MpvFormat::Node: return MPV_FORMAT_NODE;
    }
    return MPV_FORMAT_NODE;
}

// Returns the first bundle that exists, or an empty string, in which case start() leaves libmpv's
// own CA setting alone.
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

}  // namespace

MpvClient::~MpvClient() { close(QStringLiteral("libmpv client closed")); }

QString MpvClient::userLogLevel() {
    // Read once and kept, so later changes to the environment have no effect. A known level name
    // is used as it is; an empty value stays empty.
    static const QString level = [] {
        const QString asked = qEnvironmentVariable("KAVRO_MPV_LOG").trimmed().toLower();
        if (asked.isEmpty() || logLevelNumber(asked) >= 0)
            return asked;
        return QStringLiteral("v");  // "1", "yes", …: the verbose log
    }();
    return level;
}

bool MpvClient::start(const Options& options, Handlers handlers) {
    // An open client refuses a second start, leaving the running core and its handlers untouched.
    if (m_handle || !PlayerEngine::initialize())
        return false;
    mpv_handle* h = mpv_create();
    if (!h) {
        QTextStream(stdout) << "[KAVRO Player]: mpv_create() falló" << Qt::endl;
        return false;
    }
    // Owned from here on, so the reset after a failed initialisation also destroys the core.
    m_handle = std::make_shared<MpvHandle>(h);
    m_handlers = std::move(handlers);

    // Return codes are ignored: an option that this libmpv build does not accept is skipped and
    // start-up goes on. Options such as "config" only work when set before mpv_initialize().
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
    // Keeps the core running with no file loaded, so it can wait for its first command and outlive
    // the end of a file.
    opt("idle", QStringLiteral("yes"));
    opt("keep-open", QStringLiteral("no"));
    // "libmpv" hands frames to a render context instead of opening a window; "null" discards them.
    opt("vo", options.video ? QStringLiteral("libmpv") : QStringLiteral("null"));
    if (!options.audioOutput.isEmpty())
        opt("ao", options.audioOutput);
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
        return false;
    }
    // Error lines feed the player's error stream; the user may ask for more of them.
    const QString printed = userLogLevel();
    m_printLevel = logLevelNumber(printed);
    // At least "error" is always requested, because the log handler needs those lines. With
    // "fatal", errors still arrive but m_printLevel keeps them from being printed; with "warn",
    // libmpv sends warnings too and both printing and the handler get them.
    const bool moreThanErrors = m_printLevel > MPV_LOG_LEVEL_ERROR;
    mpv_request_log_messages(h, moreThanErrors ? printed.toUtf8().constData() : "error");
    // Set last, once the handlers and the print level are in place for the first drain.
    mpv_set_wakeup_callback(h, &wakeup, this);
    return true;
}

void MpvClient::observe(quint64 key, const char* name, MpvFormat format) {
    // The key comes back in property change events only, so it may equal a request id without the
    // two being confused.
    if (m_handle && key != 0)
        mpv_observe_property(m_handle->get(), key, name, formatOf(format));
}

// --- requests ---------------------------------------------------------------------------

std::pair<quint64, MpvRequestPtr> MpvClient::newRequest() {
    auto request = std::make_shared<MpvRequest>();
    const quint64 id = m_nextId++;
    m_waiting.emplace(id, Waiting{request, {}});
    return {id, request};
}

void MpvClient::finish(quint64 id, int error, const mpv_node* result, QString text) {
    // An unknown id is ignored, which covers a reply whose request was already completed.
    auto it = m_waiting.find(id);
    if (it == m_waiting.end())
        return;
    // The entry leaves the map before any callback runs, so onResult may issue new commands or
    // close the client. After the callback only local data is used, so even deleting the client
    // there does not disturb the request's completion.
    const Waiting waiting = std::move(it->second);
    m_waiting.erase(it);
    if (waiting.onResult)
        waiting.onResult(error >= 0, error >= 0 && result ? mpvNodeToVariant(*result) : QVariant());
    waiting.request->finish(error >= 0 ? MpvResult::success(std::move(text))
                                       : MpvResult::failure(QString::fromUtf8(mpv_error_string(error))));
}

MpvReply MpvClient::setProperty(const QString& name, const QString& value) {
    const auto [id, request] = newRequest();
    if (!m_handle) {
        // Completes the request before it is returned, so awaiting it yields the error without
        // suspending.
        finish(id, MPV_ERROR_UNINITIALIZED, nullptr);
        return MpvReply(request);
    }
    const QByteArray n = name.toUtf8();
    QByteArray v = value.toUtf8();
    // MPV_FORMAT_STRING expects the address of a char pointer. libmpv copies the value during the
    // call, so the local buffers may go afterwards.
    char* data = v.data();
    // A negative code means the call was not queued and no reply event will follow; unless
    // finished here, the request would wait until close().
    const int r = mpv_set_property_async(m_handle->get(), id, n.constData(), MPV_FORMAT_STRING, &data);
    if (r < 0)
        finish(id, r, nullptr);
    return MpvReply(request);
}

MpvReply MpvClient::propertyText(const QString& name) {
    const auto [id, request] = newRequest();
    if (!m_handle) {
        finish(id, MPV_ERROR_UNINITIALIZED, nullptr);
        return MpvReply(request);
    }
    const int r = mpv_get_property_async(m_handle->get(), id, name.toUtf8().constData(), MPV_FORMAT_STRING);
    if (r < 0)
        finish(id, r, nullptr);
    return MpvReply(request);
}

// Uses an id of its own for a request made elsewhere. On every path through finish(), onResult
// runs first, with ok false if the client is not open or libmpv rejects the command; close()
// completes the request without calling it.
void MpvClient::command(const MpvRequestPtr& request, const QVariantList& args, ResultHandler onResult) {
    const quint64 id = m_nextId++;
    m_waiting.emplace(id, Waiting{request, std::move(onResult)});
    if (!m_handle) {
        finish(id, MPV_ERROR_UNINITIALIZED, nullptr);
        return;
    }
    MpvNodeBuilder command(args);
    const int r = mpv_command_node_async(m_handle->get(), id, command.node());
    if (r < 0)
        finish(id, r, nullptr);
}

void MpvClient::setPropertyNoReply(const char* name, const QString& value) {
    if (!m_handle)
        return;
    QByteArray v = value.toUtf8();
    char* data = v.data();
    mpv_set_property_async(m_handle->get(), kNoReply, name, MPV_FORMAT_STRING, &data);
}

void MpvClient::commandNoReply(std::initializer_list<const char*> args) {
    if (!m_handle)
        return;
    std::vector<const char*> list(args);
    // libmpv finds the end of the argument list by its null pointer.
    list.push_back(nullptr);
    mpv_command_async(m_handle->get(), kNoReply, list.data());
}

void MpvClient::close(const QString& reason) {
    // Empties the map first, so a later reply or a second close() finds nothing left to finish.
    const auto waiting = std::exchange(m_waiting, {});
    for (const auto& [id, w] : waiting)
        w.request->finish(MpvResult::failure(reason));
    if (!m_handle)
        return;
    mpv_handle* h = m_handle->get();
    // After this returns no wake-up is running or will run.
    mpv_set_wakeup_callback(h, nullptr, nullptr);
    // Other holders may keep the core alive after the reset below, so playback is told to stop now
    // and not when the last one lets go.
    const char* stop[] = {"stop", nullptr};
    mpv_command_async(h, kNoReply, stop);
    m_handle.reset();
}

// --- events -----------------------------------------------------------------------------

void MpvClient::wakeup(void* ctx) {
    auto* client = static_cast<MpvClient*>(ctx);
    // Runs on a libmpv thread: only queue one drain onto the client's thread.
    if (client->m_wakeQueued.exchange(true))
        return;
    QMetaObject::invokeMethod(client, [client] { client->drain(); }, Qt::QueuedConnection);
}

void MpvClient::drain() {
    if (!m_handle)
        return;
    // Keeps the core alive while its events are read, even if a handler closes the client.
    const MpvHandlePtr keep = m_handle;
    QPointer<MpvClient> self(this);
    // Cleared before reading, not after: an event arriving during the loop then queues another
    // drain. Cleared afterwards, a wake-up that came just after the last read would be lost and
    // its event left lying.
    m_wakeQueued = false;
    // A handler may delete the client or close it, so both are checked again before each read;
    // self is tested first because m_handle is a member.
    while (self && m_handle) {
        // A timeout of 0 returns at once with MPV_EVENT_NONE when the queue is empty, so the
        // thread never blocks here.
        mpv_event* event = mpv_wait_event(keep->get(), 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        dispatch(*event);
    }
    if (self && m_handlers.drained)
        m_handlers.drained();
}

void MpvClient::dispatch(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        finish(event.reply_userdata, event.error, nullptr, prop ? MpvValue(prop->format, prop->data).toString() : QString());
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
    case MPV_EVENT_SET_PROPERTY_REPLY: {
        if (event.reply_userdata == kNoReply)
            break;
        // The result belongs to the event and is valid only until the next mpv_wait_event();
        // finish() copies it into a QVariant before that.
        const mpv_node* result = nullptr;
        if (event.event_id == MPV_EVENT_COMMAND_REPLY && event.data)
            result = &static_cast<const mpv_event_command*>(event.data)->result;
        finish(event.reply_userdata, event.error, result);
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* prop = static_cast<const mpv_event_property*>(event.data);
        if (prop && m_handlers.property)
            m_handlers.property(event.reply_userdata, MpvValue(prop->format, prop->data));
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* msg = static_cast<const mpv_event_log_message*>(event.data);
        const QString level = QString::fromUtf8(msg->level);
        const QString prefix = QString::fromUtf8(msg->prefix);
        const QString text = QString::fromUtf8(msg->text);
        // With no level asked for, m_printLevel is -1 and nothing is printed, while the handler
        // still receives the line.
        if (m_printLevel >= 0 && msg->log_level <= m_printLevel)
            printLogLine(level, prefix, text);
        if (m_handlers.log)
            m_handlers.log(level, prefix, text);
        break;
    }
    default:
        if (m_handlers.event)
            m_handlers.event(event);
        break;
    }
}

void MpvClient::printLogLine(const QString& level, const QString& prefix, const QString& text) const {
    // Trimmed because libmpv's text usually ends in a newline of its own and Qt::endl adds one.
    QTextStream(stdout) << "[KAVRO Player]: libmpv [" << prefix << "] " << level << ": "
                        << redactSecrets(text.trimmed()) << Qt::endl;
}

}  // namespace kavro
