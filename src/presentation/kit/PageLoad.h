#pragma once

#include "DetachedTask.h"
#include "ScreenState.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

#include <QCoroTask>

#include <optional>
#include <type_traits>
#include <utility>

namespace kavro {

// One independent load of a page (the home sections, a catalog page, a search, a season's
// episodes). Every start() supersedes the ones before it: only the newest start applies its
// result, and only while its page is shown. A superseded or late answer changes nothing, not
// even the loading state. A task that ends in an exception is reported and counts as failed.
class PageLoad : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a page's state object")
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY statusChanged)
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY statusChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY statusChanged)
    Q_PROPERTY(bool isFailed READ isFailed NOTIFY statusChanged)
public:
    enum Status { Idle, Loading, Loaded, Empty, Failed };
    Q_ENUM(Status)

    // `context` names the load in failure reports ("inicio", "búsqueda", …).
    PageLoad(ScreenState* page, QString context);

    Status status() const { return m_status; }
    bool isLoading() const { return m_status == Loading; }
    bool isLoaded() const { return m_status == Loaded; }
    bool isEmpty() const { return m_status == Empty; }
    bool isFailed() const { return m_status == Failed; }
    int generation() const { return m_generation; }

    // Awaits `task` and hands its value to `apply`, which returns the new Status (or bool:
    // true Loaded, false Empty; or nothing: Loaded). For a Task<void>, apply takes no argument.
    template <class T, class Apply>
    void start(QCoro::Task<T>&& task, Apply apply) {
        const int generation = begin();
        detach(run<T, Apply>(QPointer<PageLoad>(this), generation, std::move(task), std::move(apply)), m_context);
    }
    // Same, awaitable: completes once the result was applied or dropped (tests, chained steps).
    template <class T, class Apply>
    QCoro::Task<void> load(QCoro::Task<T>&& task, Apply apply) {
        const int generation = begin();
        return run<T, Apply>(QPointer<PageLoad>(this), generation, std::move(task), std::move(apply));
    }

    // Drops whatever is in flight and goes back to Idle.
    void reset();

Q_SIGNALS:
    void statusChanged();

private:
    int begin();
    bool isCurrent(int generation) const;
    void finish(int generation, Status status);
    void fail(int generation);

    template <class Result>
    static Status statusOf(Result&& r) {
        if constexpr (std::is_same_v<std::decay_t<Result>, bool>)
            return r ? Loaded : Empty;
        else
            return r;
    }

    template <class T, class Apply>
    static QCoro::Task<void> run(QPointer<PageLoad> self, int generation, QCoro::Task<T> task, Apply apply) {
        if constexpr (std::is_void_v<T>) {
            bool ok = true;
            try {
                co_await task;
            } catch (...) {
                ok = false;
                reportTaskFailure(self ? self->m_context : QString(), std::current_exception());
            }
            if (!self || !self->isCurrent(generation))
                co_return;
            if (!ok) {
                self->fail(generation);
                co_return;
            }
            if constexpr (std::is_void_v<std::invoke_result_t<Apply&>>) {
                apply();
                if (self)
                    self->finish(generation, Loaded);
            } else {
                const Status status = statusOf(apply());
                if (self)
                    self->finish(generation, status);
            }
        } else {
            std::optional<T> value;
            try {
                T result = co_await task;
                value.emplace(std::move(result));
            } catch (...) {
                reportTaskFailure(self ? self->m_context : QString(), std::current_exception());
            }
            if (!self || !self->isCurrent(generation))
                co_return;
            if (!value) {
                self->fail(generation);
                co_return;
            }
            if constexpr (std::is_void_v<std::invoke_result_t<Apply&, T&&>>) {
                apply(std::move(*value));
                if (self)
                    self->finish(generation, Loaded);
            } else {
                const Status status = statusOf(apply(std::move(*value)));
                if (self)
                    self->finish(generation, status);
            }
        }
    }

    QPointer<ScreenState> m_page;
    QString m_context;
    int m_generation = 0;
    Status m_status = Idle;
};

}  // namespace kavro
