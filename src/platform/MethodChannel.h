#pragma once

#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace kavro {

// What a call over a method channel gave: the answer (invalid: the other end answered nothing)
// or why it failed.
struct MethodCallResult {
    QVariant value;
    std::optional<QString> error;

    bool ok() const { return !error.has_value(); }
    static MethodCallResult success(QVariant value = {}) { return {std::move(value), std::nullopt}; }
    static MethodCallResult failure(QString message) { return {{}, std::move(message)}; }
};

// A named channel between the app and a host living in the same process (the window's native
// side). Each end answers the other's calls through at most one handler; registering another
// replaces it, so the last registration wins. Calls and answers stay on the calling thread.
class MethodChannel {
public:
    enum class End { App, Host };
    using Handler = std::function<QCoro::Task<MethodCallResult>(QString method, QVariant arguments)>;

    explicit MethodChannel(QString name, End end = End::App) : m_name(std::move(name)), m_end(end) {}

    const QString& name() const { return m_name; }

    // Calls the other end's handler. Fails when that end has none or its handler throws.
    QCoro::Task<MethodCallResult> invokeMethod(QString method, QVariant arguments = {}) const;

    // Makes `handler` answer the calls that reach this end; returns its registration.
    quint64 setMethodCallHandler(Handler handler) const;
    // Removes this end's handler, but only while `registration` is still the one in place: an
    // older owner leaving must not take a newer owner's handler with it.
    void removeMethodCallHandler(quint64 registration) const;
    bool hasHandler() const;

    // A handler's answer when it has it at once; a capturing lambda must not be a coroutine
    // itself, since its captures die with the handler's copy, before the frame does.
    static QCoro::Task<MethodCallResult> answer(MethodCallResult result);

private:
    // Static: the call may outlive the channel value it was made through.
    static QCoro::Task<MethodCallResult> call(QString name, End target, QString method, QVariant arguments);

    QString m_name;
    End m_end;
};

}  // namespace kavro
