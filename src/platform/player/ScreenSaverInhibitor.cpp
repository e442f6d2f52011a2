/*
 * Runs a small state machine, Idle to Requesting to Held, around one asynchronous Inhibit call.
 * setInhibited records the wish, request and release act on the current phase, and the reply
 * handler completes the step. A release while Requesting has no cookie to give back yet, so it
 * leaves a mark that the reply handler honours. Phase, cookie and marks live in a State shared
 * with that handler, so an inhibition granted late can still be undone.
 */
#include "ScreenSaverInhibitor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace kavro {

struct ScreenSaverInhibitor::State {
    enum class Phase { Idle, Requesting, Held };
    Phase phase = Phase::Idle;
    // Valid only while the phase is Held; UnInhibit must pass this same number back.
    uint cookie = 0;
    // The owner no longer wants the inhibition (or is gone) while a request is in flight.
    bool releaseWhenAnswered = false;
    // The service is missing on this bus; stop asking.
    bool unavailable = false;
};

namespace {

void sendUnInhibit(uint cookie) {
    QDBusMessage msg = QDBusMessage::createMethodCall(ScreenSaverInhibitor::serviceName(),
                                                      ScreenSaverInhibitor::objectPath(),
                                                      ScreenSaverInhibitor::serviceName(),
                                                      QStringLiteral("UnInhibit"));
    msg << cookie;
    // Fire and forget: the answer carries nothing we need.
    QDBusConnection::sessionBus().asyncCall(msg);
}

}  // namespace

ScreenSaverInhibitor::ScreenSaverInhibitor(QObject* parent)
    : QObject(parent), m_state(std::make_shared<State>()) {}

ScreenSaverInhibitor::~ScreenSaverInhibitor() {
    m_wanted = false;
    // With a request in flight this only sets the mark; the reply handler's own reference keeps
    // State alive until the answer comes.
    release();
}

bool ScreenSaverInhibitor::isHeld() const { return m_state->phase == State::Phase::Held; }

void ScreenSaverInhibitor::setInhibited(bool inhibited) {
    if (inhibited == m_wanted)
        return;
    m_wanted = inhibited;
    inhibited ? request() : release();
}

void ScreenSaverInhibitor::request() {
    State& s = *m_state;
    if (s.phase == State::Phase::Requesting) {
        // On, off, on before the answer ends here: the pending request is kept and no second
        // cookie is asked for.
        s.releaseWhenAnswered = false;
        return;
    }
    if (s.phase == State::Phase::Held || s.unavailable)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The phase stays Idle, so switching off and on again makes a new attempt.
    if (!bus.isConnected())
        return;
    QDBusMessage msg = QDBusMessage::createMethodCall(serviceName(), objectPath(), serviceName(),
                                                      QStringLiteral("Inhibit"));
    msg << QStringLiteral("KAVRO") << QStringLiteral("Reproduciendo video");
    s.phase = State::Phase::Requesting;
    s.releaseWhenAnswered = false;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(msg));
    // The watcher is its own context: the reply is handled even when this object is gone.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [state = m_state](QDBusPendingCallWatcher* w) {
                         w->deleteLater();
                         QDBusPendingReply<uint> reply = *w;
                         if (reply.isError()) {
                             state->phase = State::Phase::Idle;
                             const auto type = reply.error().type();
                             // These errors mean there is nothing to call, so later requests
                             // return early. After another error, such as a timeout, the next
                             // switch to true asks again.
                             if (type == QDBusError::ServiceUnknown || type == QDBusError::UnknownObject ||
                                 type == QDBusError::UnknownInterface || type == QDBusError::UnknownMethod)
                                 state->unavailable = true;
                             return;
                         }
                         if (state->releaseWhenAnswered) {
                             // The cookie goes straight back without being stored, and Held is
                             // never entered.
                             state->phase = State::Phase::Idle;
                             sendUnInhibit(reply.value());
                             return;
                         }
                         state->cookie = reply.value();
                         state->phase = State::Phase::Held;
                     });
}

void ScreenSaverInhibitor::release() {
    State& s = *m_state;
    switch (s.phase) {
    case State::Phase::Idle:
        return;
    case State::Phase::Requesting:
        s.releaseWhenAnswered = true;
        return;
    case State::Phase::Held:
        s.phase = State::Phase::Idle;
        sendUnInhibit(s.cookie);
        return;
    }
}

}  // namespace kavro
