/*
 * Drives two page-bound timers, one that repeats a request and one that counts down seconds. A
 * poll tick checks the page, then the deadline, then whether a request is out, and sends one
 * tagged with the current generation. settle() accepts the outcome only under that same tag, so
 * stop() and begin() cut off older requests by raising it.
 */
#include "Polling.h"

#include <algorithm>
#include <cmath>

namespace kavro {

Poller::Poller(ScreenState* page, std::chrono::milliseconds interval, QString context)
    : QObject(page), m_page(page), m_context(std::move(context)) {
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, &Poller::tick);
    connect(page, &ScreenState::closed, this, &Poller::stop);
}

void Poller::begin(bool immediately) {
    ++m_generation;
    m_requestOut = false;
    if (!m_page || !m_page->isShown())
        return;
    const bool wasActive = m_timer.isActive();
    m_timer.start();
    if (!wasActive)
        Q_EMIT activeChanged();
    if (immediately)
        tick();
}

void Poller::stop() {
    ++m_generation;
    m_requestOut = false;
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    Q_EMIT activeChanged();
}

bool Poller::isCurrent(int generation) const {
    return generation == m_generation && m_timer.isActive() && m_page && m_page->isShown();
}

void Poller::tick() {
    if (!m_page || !m_page->isShown()) {
        stop();
        return;
    }
    if (m_deadline.hasExpired()) {
        stop();
        Q_EMIT expired();
        return;
    }
    if (m_requestOut || !m_tick)
        return;
    // Set before the call because the request may finish inside it; set afterwards, the flag would
    // undo settle() and block later ticks.
    m_requestOut = true;
    detach(m_tick(QPointer<Poller>(this), m_generation), m_context);
}

void Poller::settle(int generation, bool keepPolling) {
    // A stale request must not clear the flag, which may now belong to a newer one.
    if (generation != m_generation)
        return;
    m_requestOut = false;
    if (!keepPolling)
        stop();
}

Countdown::Countdown(ScreenState* page) : QObject(page) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Countdown::update);
    connect(page, &ScreenState::closed, this, &Countdown::stop);
}

void Countdown::start(std::chrono::seconds length) {
    m_deadline = QDeadlineTimer(length, Qt::PreciseTimer);
    // A zero length emits finished() before start() returns.
    update();
}

void Countdown::stop() {
    m_timer.stop();
    if (!m_running)
        return;
    m_running = false;
    Q_EMIT remainingChanged();
}

void Countdown::update() {
    const qint64 left = m_deadline.remainingTime();
    // Rounds up: with 4200 ms left it shows 5 and the timer below waits 4200 - 4000 = 200 ms,
    // until 4 is due.
    const int seconds = left <= 0 ? 0 : int(std::ceil(double(left) / 1000.0));
    const bool done = seconds == 0;
    const bool wasRunning = m_running;
    m_running = !done;
    if (done)
        m_timer.stop();
    else  // wake when the shown value drops to seconds - 1
        m_timer.start(std::chrono::milliseconds(std::max<qint64>(1, left - qint64(seconds - 1) * 1000)));
    if (seconds != m_remaining || wasRunning != m_running) {
        m_remaining = seconds;
        Q_EMIT remainingChanged();
    }
    if (done)
        Q_EMIT finished();
}

}  // namespace kavro
