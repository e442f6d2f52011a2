#pragma once

#include <QString>

#include <QCoroTask>

#include <exception>

namespace kavro {

// Prints "[KAVRO]: <context>: <what>" on standard output.
void reportTaskFailure(const QString& context, const std::exception_ptr& error);

namespace detail {
template <class T>
QCoro::Task<void> awaitReporting(QCoro::Task<T> task, QString context) {
    try {
        co_await task;
    } catch (...) {
        reportTaskFailure(context, std::current_exception());
    }
}
}  // namespace detail

// Lets a started task run on with nobody awaiting it. An exception it ends with is reported
// instead of vanishing inside a discarded task.
template <class T>
void detach(QCoro::Task<T>&& task, const QString& context) {
    auto watcher = detail::awaitReporting<T>(std::move(task), context);
    // The watcher's frame frees itself when it finishes.
    Q_UNUSED(watcher);
}

}  // namespace kavro
