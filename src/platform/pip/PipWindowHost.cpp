/*
 * Requests from the app arrive on the method channel at handle(), which runs enter() or exit() on
 * the one window. enter() saves the window's state, waits in settle() until the window manager has
 * let go of a large state, and only then shrinks the window. The window's own signals feed
 * onStatesChanged() and onGeometryChanged(), which end PiP, wake the wait and track the normal
 * geometry. m_inPip and m_entering decide how those signals are read, so they are set before the
 * window is touched.
 */
#include "PipWindowHost.h"

#include "core/NextSignal.h"
#include "presentation/kit/DetachedTask.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace kavro {

namespace {
constexpr Qt::WindowStates kLargeStates = Qt::WindowMaximized | Qt::WindowFullScreen;
}

bool PipWindowHost::platformSupportsPip() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

PipWindowHost* PipWindowHost::install(QWindow* window, const QString& channelName, QObject* parent) {
    if (!window || !platformSupportsPip())
        return nullptr;
    return new PipWindowHost(window, channelName, parent);
}

PipWindowHost::PipWindowHost(QWindow* window, const QString& channelName, QObject* parent)
    : QObject(parent), m_window(window), m_channel(channelName, MethodChannel::End::Host) {
    // A window that starts large or minimised leaves this invalid until it first changes geometry
    // in its normal state; enter() then falls back to the current geometry.
    if (!(window->windowStates() & (kLargeStates | Qt::WindowMinimized)))
        m_normalGeometry = window->geometry();
    connect(window, &QWindow::windowStateChanged, this, [this] {
        if (m_window)
            onStatesChanged(m_window->windowStates());
    });
    for (auto signal : {&QWindow::xChanged, &QWindow::yChanged, &QWindow::widthChanged, &QWindow::heightChanged})
        connect(window, signal, this, &PipWindowHost::onGeometryChanged);
    // The handler is a coroutine that can outlive this host, so it gets a QPointer by value
    // instead of `this`, and enter() checks it again after waiting.
    QPointer<PipWindowHost> self(this);
    m_registration = m_channel.setMethodCallHandler(
        [self](QString method, QVariant arguments) { return handle(self, std::move(method), std::move(arguments)); });
}

PipWindowHost::~PipWindowHost() {
    m_channel.removeMethodCallHandler(m_registration);
    exit();
}

// A 1920x1080 video gives 400x225; in an available area of 1920x1080 at 0,0 without a frame it
// lands at 1504,839. A 1080x1920 video would be 711 high, so the height becomes 400 and the width
// 225. A video without a size counts as 16:9.
QRect PipWindowHost::pipGeometry(const QRect& available, QSize video, const QMargins& frame) {
    const QSize v = video.width() > 0 && video.height() > 0 ? video : QSize(16, 9);
    int width = kPipWidth;
    int height = qRound(double(kPipWidth) * v.height() / v.width());
    if (height > kPipWidth) {
        height = kPipWidth;
        width = qRound(double(kPipWidth) * v.width() / v.height());
    }
    width = std::max(width, 1);
    height = std::max(height, 1);
    const int right = available.x() + available.width() - kScreenMargin - frame.right();
    const int bottom = available.y() + available.height() - kScreenMargin - frame.bottom();
    return {right - width, bottom - height, width, height};
}

QCoro::Task<MethodCallResult> PipWindowHost::handle(QPointer<PipWindowHost> self, QString method, QVariant arguments) {
    if (method == QLatin1String("enterPip")) {
        const QVariantMap size = arguments.toMap();
        const QSize video(size.value(QStringLiteral("width")).toInt(), size.value(QStringLiteral("height")).toInt());
        auto task = enter(self, video);
        const bool entered = co_await task;
        co_return MethodCallResult::success(entered);
    }
    if (method == QLatin1String("exitPip"))
        co_return MethodCallResult::success(self && self->exit());
    co_return MethodCallResult::failure(QStringLiteral("método desconocido: ") + method);
}

QCoro::Task<bool> PipWindowHost::enter(QPointer<PipWindowHost> self, QSize video) {
    if (!self || !self->m_window || !self->m_window->isVisible())
        co_return false;
    // A second enterPip during PiP skips this block and only fits the window to the new aspect;
    // saving again would replace the geometry to come back to with the small one.
    if (!self->m_inPip) {
        QWindow* w = self->m_window;
        const Qt::WindowStates large = w->windowStates() & kLargeStates;
        self->m_saved = {self->m_normalGeometry.isValid() ? self->m_normalGeometry : w->geometry(), large,
                         w->minimumSize(), w->flags().testFlag(Qt::WindowStaysOnTopHint)};
        self->m_inPip = true;
        // While this is set, onStatesChanged() ignores a large state that is still reported and
        // does not take it for the end of PiP.
        self->m_entering = true;
        if (large)
            w->setWindowStates(w->windowStates() & ~kLargeStates);
        // The window manager leaves maximised or full screen on its own time and then puts back
        // a geometry of its own; shrinking before that would be undone.
        if (w->geometry() != self->m_saved.geometry) {
            auto settled = settle(self, self->m_saved.geometry);
            co_await settled;
        }
        // Gone, or left again while waiting.
        if (!self || !self->m_window || !self->m_inPip)
            co_return false;
        self->m_entering = false;
        // The minimum drops before the resize below, since the app's usual minimum may be larger
        // than the PiP window.
        self->m_window->setMinimumSize(kPipMinimumSize);
        self->m_window->setFlag(Qt::WindowStaysOnTopHint, true);
    }
    QWindow* w = self->m_window;
    const QRect available = w->screen() ? w->screen()->availableGeometry() : QRect(QPoint(), w->size());
    w->setGeometry(pipGeometry(available, video, w->frameMargins()));
    co_return true;
}

QCoro::Task<void> PipWindowHost::settle(QPointer<PipWindowHost> self, QRect target) {
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, self.data(), &PipWindowHost::settling);
    limit.start(kSettleTime);
    // Each geometry change and the timer's end emit settling, so the conditions are checked again
    // every time. After kSettleTime the timer is inactive and enter() goes on even if the target
    // was not reached.
    while (self && self->m_window && self->m_window->geometry() != target && limit.isActive()) {
        NextSignal next(self.data(), &PipWindowHost::settling);
        co_await next;
    }
}

bool PipWindowHost::exit() {
    if (!m_inPip)
        return true;
    // Cleared before the window is touched, so that restoring a large state below is not reported
    // by onStatesChanged() as the window manager ending PiP.
    m_inPip = false;
    m_entering = false;
    if (!m_window)
        return false;
    m_window->setFlag(Qt::WindowStaysOnTopHint, m_saved.onTop);
    m_window->setGeometry(m_saved.geometry);
    m_window->setMinimumSize(m_saved.minimumSize);
    if (m_saved.states)
        m_window->setWindowStates(m_window->windowStates() | m_saved.states);
    return true;
}

void PipWindowHost::onStatesChanged(Qt::WindowStates states) {
    if (!m_inPip || m_entering || !(states & kLargeStates))
        return;
    // The window manager made the window large: that is the end of PiP. The window stays as the
    // window manager wants it; only what PiP changed besides goes back.
    m_inPip = false;
    m_window->setFlag(Qt::WindowStaysOnTopHint, m_saved.onTop);
    m_window->setMinimumSize(m_saved.minimumSize);
    auto report = m_channel.invokeMethod(QStringLiteral("onPipModeChanged"), false);
    detach(std::move(report), QStringLiteral("imagen en imagen"));
}

void PipWindowHost::onGeometryChanged() {
    Q_EMIT settling();
    // PiP's small geometry and those of large or minimised states are kept out, so the value stays
    // one worth returning to.
    if (!m_inPip && m_window && !(m_window->windowStates() & (kLargeStates | Qt::WindowMinimized)))
        m_normalGeometry = m_window->geometry();
}

}  // namespace kavro
