/*
 * Answers the host end of the picture-in-picture channel: the constructor registers a handler, and
 * each incoming call is recorded, then answered at once or after a gate opens. A held call is a
 * coroutine suspended on a gate object of its own, and release() wakes it by emitting that gate's
 * signal. The destructor unregisters the handler first and then releases what is still held.
 */
#include "FakePipHost.h"

#include "ScreenFixture.h"

#include "core/NextSignal.h"

#include <utility>

using namespace kavro;

FakePipHost::FakePipHost() {
    m_registration = PipService::channel(MethodChannel::End::Host)
                         .setMethodCallHandler([this](QString method, QVariant arguments) {
                             return handle(this, std::move(method), std::move(arguments));
                         });
}

FakePipHost::~FakePipHost() {
    PipService::channel(MethodChannel::End::Host).removeMethodCallHandler(m_registration);
    // No call stays suspended for ever.
    release();
}

QStringList FakePipHost::methods() const {
    QStringList names;
    for (const auto& call : calls)
        names << call.first;
    return names;
}

void FakePipHost::release() {
    // The list is emptied before any signal goes out, so a call held meanwhile joins a new list
    // and waits for the next release().
    const auto held = std::exchange(m_held, {});
    for (const QPointer<PipCallGate>& gate : held) {
        if (!gate)
            continue;
        Q_EMIT gate->opened();
        gate->deleteLater();
    }
}

MethodCallResult FakePipHost::tellApp(const QString& method, const QVariant& argument) {
    return ScreenFixture::await(PipService::channel(MethodChannel::End::Host).invokeMethod(method, argument))
        .value_or(MethodCallResult::failure(QStringLiteral("sin respuesta")));
}

QCoro::Task<MethodCallResult> FakePipHost::handle(FakePipHost* host, QString method, QVariant arguments) {
    // Recorded before the answer, so a call still held already shows in methods().
    host->calls << qMakePair(method, arguments);
    if (method != QLatin1String("enterPip"))
        co_return MethodCallResult::success(true);
    // Decided now: the host may be gone when a held call wakes.
    const MethodCallResult answer = host->enterFails ? MethodCallResult::failure(QStringLiteral("sin PiP"))
                                                     : MethodCallResult::success(host->enterAnswer);
    if (host->holdEnter) {
        auto* gate = new PipCallGate;
        host->m_held.push_back(gate);
        NextSignal opened(gate, &PipCallGate::opened);
        co_await opened;
    }
    co_return answer;
}
