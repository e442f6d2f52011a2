#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>

namespace kavro {

namespace detail {
template <typename>
struct SignalArguments;
template <typename R, typename C, typename... A>
struct SignalArguments<R (C::*)(A...)> {
    using type = std::tuple<std::decay_t<A>...>;
};
}  // namespace detail

// Awaits the next emission of a signal: `NextSignal closed(sender, &Sender::signal);
// const auto args = co_await closed;`. The coroutine resumes from the event loop, never inside
// the emission, and exactly once: with qCoro(sender, &signal) a signal emitted twice before the
// loop runs resumes the waiter twice, the second time into a frame that may be gone. Emissions
// after the first are not kept, so a waiter that must not miss one re-checks state in a loop.
// No value: the sender was destroyed before emitting.
template <typename Sender, typename Signal>
class NextSignal {
public:
    using Arguments = typename detail::SignalArguments<Signal>::type;

    NextSignal(Sender* sender, Signal signal) : m_sender(sender), m_signal(signal) {}

    bool await_ready() const noexcept { return m_sender.isNull(); }

    void await_suspend(std::coroutine_handle<> waiter) {
        State* state = m_state.get();
        state->waiter = waiter;
        state->emitted = QObject::connect(
            m_sender.data(), m_signal, &state->guard,
            [state](const auto&... args) {
                state->result.emplace(args...);
                state->wake();
            },
            Qt::DirectConnection);
        state->destroyed = QObject::connect(m_sender.data(), &QObject::destroyed, &state->guard,
                                            [state] { state->wake(); }, Qt::DirectConnection);
    }

    std::optional<Arguments> await_resume() { return std::move(m_state->result); }

private:
    // Shared: g++ 12 copies an awaiter awaited by name, and every copy must see the same wait.
    struct State {
        QObject guard;
        QMetaObject::Connection emitted;
        QMetaObject::Connection destroyed;
        std::coroutine_handle<> waiter;
        std::optional<Arguments> result;

        ~State() { disconnect(); }
        void disconnect() {
            QObject::disconnect(emitted);
            QObject::disconnect(destroyed);
        }
        void wake() {
            disconnect();
            // Posted to the guard, which goes with the waiting frame: if the frame goes first,
            // so does the posted resume.
            QMetaObject::invokeMethod(
                &guard, [w = waiter] { w.resume(); }, Qt::QueuedConnection);
        }
    };

    QPointer<Sender> m_sender;
    Signal m_signal;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace kavro
