/*
 * Routes calls between the two ends of a named channel through one process-wide table of handlers.
 * A channel value holds just a name and an end, so separate objects with the same pair share one
 * handler. Calls look up the opposite end, while registering, removing and hasHandler act on the
 * object's own end.
 */
#include "MethodChannel.h"

#include <QHash>

#include <exception>

namespace kavro {

namespace {

struct Registration {
    MethodChannel::Handler handler;
    quint64 id = 0;
};

// Keyed by channel name, then by the end that answers.
using Registry = QHash<QString, QHash<int, Registration>>;

Registry& registry() {
    static Registry r;
    return r;
}

quint64 nextRegistration() {
    // Ids start at 1, so no registration gets the default id 0.
    static quint64 last = 0;
    return ++last;
}

MethodChannel::End other(MethodChannel::End end) {
    return end == MethodChannel::End::App ? MethodChannel::End::Host : MethodChannel::End::App;
}

}  // namespace

QCoro::Task<MethodCallResult> MethodChannel::invokeMethod(QString method, QVariant arguments) const {
    // Not a coroutine itself: it passes the name by value, so the running call keeps no reference
    // to this object.
    return call(m_name, other(m_end), std::move(method), std::move(arguments));
}

QCoro::Task<MethodCallResult> MethodChannel::call(QString name, End target, QString method, QVariant arguments) {
    const auto ends = registry().constFind(name);
    if (ends == registry().constEnd() || !ends->contains(int(target)))
        co_return MethodCallResult::failure(QStringLiteral("sin manejador para ") + name);
    // A copy: the handler may be replaced while this call runs.
    const Handler handler = ends->value(int(target)).handler;
    // A throw from the handler, at the call or while its task is awaited, becomes a failed result
    // instead of reaching the caller.
    try {
        auto task = handler(method, arguments);
        MethodCallResult result = co_await task;
        co_return result;
    } catch (const std::exception& e) {
        co_return MethodCallResult::failure(QString::fromUtf8(e.what()));
    } catch (...) {
        co_return MethodCallResult::failure(QStringLiteral("error desconocido"));
    }
}

quint64 MethodChannel::setMethodCallHandler(Handler handler) const {
    const quint64 id = nextRegistration();
    registry()[m_name][int(m_end)] = {std::move(handler), id};
    return id;
}

void MethodChannel::removeMethodCallHandler(quint64 registration) const {
    auto ends = registry().find(m_name);
    if (ends == registry().end())
        return;
    const auto it = ends->constFind(int(m_end));
    // If owner A holds id 1 and B then registers as 2, A's removal with 1 leaves B's handler in
    // place.
    if (it != ends->constEnd() && it->id == registration)
        ends->erase(it);
    // The name's entry goes once neither end has a handler.
    if (ends->isEmpty())
        registry().erase(ends);
}

QCoro::Task<MethodCallResult> MethodChannel::answer(MethodCallResult result) { co_return result; }

bool MethodChannel::hasHandler() const {
    const auto ends = registry().constFind(m_name);
    return ends != registry().constEnd() && ends->contains(int(m_end));
}

}  // namespace kavro
