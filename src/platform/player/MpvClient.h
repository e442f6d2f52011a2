#pragma once

#include "MpvHandle.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

struct mpv_event;
struct mpv_node;

namespace kavro {

// Outcome of a request that libmpv answers asynchronously.
struct MpvResult {
    bool ok = false;
    QString error;  // libmpv's reason when !ok
    QString value;  // the text read by a property request
    explicit operator bool() const { return ok; }
    static MpvResult success(QString value = {}) { return MpvResult{true, {}, std::move(value)}; }
    static MpvResult failure(QString error) { return MpvResult{false, std::move(error), {}}; }
};

// One request waiting for libmpv. Its awaiting coroutine is always resumed from the event
// loop, never from inside a client call, so a continuation may dispose of whoever issued it.
class MpvRequest {
public:
    bool isDone() const { return m_done; }
    // Completes the request once; later calls do nothing.
    void finish(MpvResult result);

private:
    friend class MpvReply;
    bool m_done = false;
    MpvResult m_result;
    std::coroutine_handle<> m_waiter;
};
using MpvRequestPtr = std::shared_ptr<MpvRequest>;

// What a coroutine awaits for a request. Name it before awaiting it (`MpvReply reply = …;
// co_await reply;`): g++ 12 destroys a braced temporary inside `co_await` twice.
class MpvReply {
public:
    explicit MpvReply(MpvRequestPtr request) : m_request(std::move(request)) {}
    bool await_ready() const noexcept { return m_request->m_done; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { m_request->m_waiter = waiter; }
    MpvResult await_resume() const { return m_request->m_result; }

private:
    MpvRequestPtr m_request;
};

// How an observed property's value is delivered.
enum class MpvFormat { String, Flag, Int64, Double, Node };

// An observed property's value as libmpv delivered it; valid only during the handler call.
class MpvValue {
public:
    MpvValue(int format, const void* data) : m_format(format), m_data(data) {}
    bool isSet() const;         // false when the property has no value (yet)
    double toDouble() const;    // 0 unless a double
    bool toBool() const;        // false unless a set flag
    qint64 toInt() const;       // 0 unless an integer
    QString toString() const;   // null unless a string
    const mpv_node* node() const;  // null unless a node

private:
    int m_format;
    const void* m_data;
};

// Our client of one libmpv core: creates it with the app's defaults and owns it (shared with
// the video surface's renderer), issues awaitable requests, observes properties under keys
// the caller chooses, and reads libmpv's events on the GUI thread. Knows nothing about what
// the properties and events mean; that is MpvPlayer's part. See docs/player.md.
class MpvClient : public QObject {
public:
    struct Options {
        QString audioOutput;  // "" = libmpv's default
        bool video = true;    // false: no video output at all
    };
    // Called while events are read; any of them may close the client or delete its owner.
    struct Handlers {
        std::function<void(quint64 key, const MpvValue& value)> property;
        std::function<void(const QString& level, const QString& prefix, const QString& text)> log;
        std::function<void(const mpv_event& event)> event;  // all others but replies
        std::function<void()> drained;                       // after the queue has been read
    };
    using ResultHandler = std::function<void(bool ok, const QVariant& result)>;

    MpvClient() = default;
    ~MpvClient() override;

    // Creates and initialises the core; false (with a diagnostic) when libmpv refuses.
    bool start(const Options& options, Handlers handlers);
    bool isOpen() const { return m_handle != nullptr; }
    MpvHandlePtr handle() const { return m_handle; }

    // Reports the property's changes to Handlers::property with `key` (any value but 0).
    void observe(quint64 key, const char* name, MpvFormat format);

    MpvReply setProperty(const QString& name, const QString& value);
    MpvReply propertyText(const QString& name);
    // Runs a command for `request` (which may have been waiting elsewhere); `onResult` sees
    // libmpv's answer before the request completes.
    void command(const MpvRequestPtr& request, const QVariantList& args, ResultHandler onResult = {});
    // The same without an answer; failures are dropped.
    void setPropertyNoReply(const char* name, const QString& value);
    void commandNoReply(std::initializer_list<const char*> args);

    // Fails every request still waiting, stops the core and lets go of it; no handler is
    // called afterwards. The video surface may hold the core a little longer.
    void close(const QString& reason);

    // Level of libmpv's own log that the user asked to see (KAVRO_MPV_LOG), empty when none.
    static QString userLogLevel();

private:
    struct Waiting {
        MpvRequestPtr request;
        ResultHandler onResult;
    };

    static void wakeup(void* ctx);
    void drain();
    void dispatch(const mpv_event& event);
    std::pair<quint64, MpvRequestPtr> newRequest();
    void finish(quint64 id, int error, const mpv_node* result, QString text = {});
    void printLogLine(const QString& level, const QString& prefix, const QString& text) const;

    MpvHandlePtr m_handle;
    Handlers m_handlers;
    std::atomic<bool> m_wakeQueued{false};
    quint64 m_nextId = 1;
    std::map<quint64, Waiting> m_waiting;
    int m_printLevel = -1;  // libmpv's own lines at this level and below are printed
};

}  // namespace kavro
