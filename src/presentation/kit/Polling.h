#pragma once

#include "DetachedTask.h"
#include "ScreenState.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <utility>

namespace kavro {

// "Every N, ask once, until an answer says stop, an expiry passes or the page closes."
// One request at a time: a tick that finds the previous request still out is skipped. After
// stop(), an expiry or the page closing, nothing more is sent and a request still out is
// dropped when it answers. Ticks are timer callbacks, not a `co_await timer` loop, so a closed
// page leaves no suspended coroutine behind.
class Poller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page's state object")
    Q_PROPERTY(bool isActive READ isActive NOTIFY activeChanged)
public:
    Poller(ScreenState* page, std::chrono::milliseconds interval, QString context);

    // `request()` returns a QCoro::Task<T>; `handle(T)` applies the answer and returns true to
    // keep polling. With `immediately`, the first request goes out now instead of after one
    // interval.
    template <class Request, class Handle>
    void start(Request request, Handle handle, bool immediately = false) {
        m_tick = [request, handle](QPointer<Poller> self, int generation) {
            return tickOnce(std::move(self), generation, request, handle);
        };
        begin(immediately);
    }
    // Stops once `deadline` has passed (checked before each request); expired() follows.
    void setDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }
    // Takes effect from the next tick (tests shorten a page's periods with it).
    void setInterval(std::chrono::milliseconds interval) { m_timer.setInterval(interval); }
    void stop();

    bool isActive() const { return m_timer.isActive(); }
    bool isRequestOut() const { return m_requestOut; }
    std::chrono::milliseconds interval() const { return m_timer.intervalAsDuration(); }

Q_SIGNALS:
    void activeChanged();
    void expired();

private:
    void begin(bool immediately);
    void tick();
    bool isCurrent(int generation) const;
    void settle(int generation, bool keepPolling);

    template <class Request, class Handle>
    static QCoro::Task<void> tickOnce(QPointer<Poller> self, int generation, Request request, Handle handle) {
        auto pending = request();
        bool keepPolling = true;
        try {
            auto answer = co_await pending;
            if (self && self->isCurrent(generation))
                keepPolling = handle(std::move(answer));
            else
                co_return;  // stopped or the page closed meanwhile: apply nothing
        } catch (...) {
            reportTaskFailure(self ? self->m_context : QString(), std::current_exception());
        }
        if (self)
            self->settle(generation, keepPolling);
    }

    QPointer<ScreenState> m_page;
    QString m_context;
    QTimer m_timer;
    QDeadlineTimer m_deadline = QDeadlineTimer::Forever;
    std::function<QCoro::Task<void>(QPointer<Poller>, int)> m_tick;
    int m_generation = 0;
    bool m_requestOut = false;
};

// A per-second countdown to a deadline ("El código expira en 4:59"). Each tick is timed for the
// moment the shown second changes and reads the clock, so a late or early timer never makes it
// drift or skip a value; stops with its page.
class Countdown : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page's state object")
    Q_PROPERTY(int remainingSeconds READ remainingSeconds NOTIFY remainingChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY remainingChanged)
public:
    explicit Countdown(ScreenState* page);

    void start(std::chrono::seconds length);
    void stop();
    int remainingSeconds() const { return m_remaining; }
    bool isRunning() const { return m_running; }

Q_SIGNALS:
    void remainingChanged();
    // The deadline was reached (not emitted by stop() or the page closing).
    void finished();

private:
    void update();

    QTimer m_timer;
    QDeadlineTimer m_deadline;
    int m_remaining = 0;
    bool m_running = false;
};

}  // namespace kavro
