/*
 * Turns both picture-in-picture requests into channel calls through one helper that reduces the
 * host's answer to a bool, and hands the host's own mode reports to a listener.
 */
#include "PipService.h"

#include "core/constants/ApiConstants.h"

namespace kavro {

MethodChannel PipService::channel(MethodChannel::End end) { return MethodChannel(ApiConstants::pipChannelName(), end); }

QCoro::Task<bool> PipService::call(QString method, QVariant arguments) {
    // Lives in the coroutine frame, so the channel object outlasts the wait for the answer.
    const MethodChannel app = channel();
    auto task = app.invokeMethod(method, arguments);
    const MethodCallResult result = co_await task;
    // A failure, no answer or an answer that is no boolean: not done.
    co_return result.ok() && result.value.typeId() == QMetaType::Bool && result.value.toBool();
}

QCoro::Task<bool> PipService::enterPip(int width, int height) {
    const QVariantMap size{{QStringLiteral("width"), width}, {QStringLiteral("height"), height}};
    auto task = call(QStringLiteral("enterPip"), size);
    const bool entered = co_await task;
    co_return entered;
}

QCoro::Task<bool> PipService::exitPip() {
    auto task = call(QStringLiteral("exitPip"), QVariant());
    const bool left = co_await task;
    co_return left;
}

quint64 PipService::setPipModeListener(ModeListener listener) {
    return channel().setMethodCallHandler(
        [listener = std::move(listener)](QString method, QVariant arguments) {
            // The type is tested before toBool because QVariant converts loosely: the number 1
            // would otherwise read as true.
            if (method == QLatin1String("onPipModeChanged"))
                listener(arguments.typeId() == QMetaType::Bool && arguments.toBool());
            // A method that was ignored gets this same success answer.
            return MethodChannel::answer(MethodCallResult::success());
        });
}

// channel() builds a new object here, so the number alone identifies the earlier registration.
void PipService::removePipModeListener(quint64 registration) { channel().removeMethodCallHandler(registration); }

}  // namespace kavro
