/*
 * Applies window operations to one attached QWindow and reports its state changes back. Commands
 * such as show() log themselves first and then do nothing when no window is attached, so the log
 * shows what was asked, not what took effect. Changes made here or by the desktop both come back
 * through the window's own signal to onStateChanged(), which emits the property signals and calls
 * the listeners. The window is held by a QPointer, so its destruction simply leaves the manager
 * detached.
 */
#include "WindowManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

namespace kavro {

WindowManager::WindowManager(QObject* parent) : QObject(parent) {}

WindowManager* WindowManager::instance() {
    static WindowManager* manager = new WindowManager(nullptr);
    return manager;
}

WindowManager* WindowManager::create(QQmlEngine*, QJSEngine*) {
    // Without explicit C++ ownership the QML engine could delete the shared instance when it shuts
    // down, leaving instance() with a dangling pointer.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void WindowManager::ensureInitialized() {
    if (m_initialized)
        return;
    m_initialized = true;
    log(QStringLiteral("initialize"));
}

void WindowManager::attach(QWindow* window) {
    if (m_window)
        disconnect(m_stateConnection);
    m_window = window;
    // Takes the present states as the baseline, so the first change is compared with what the
    // window really had; attaching itself emits nothing.
    m_lastStates = window ? window->windowStates() : Qt::WindowNoState;
    // The signal's argument carries a single state, while a window can be maximised and full
    // screen together, so the handler reads the full set of flags from the window.
    if (window)
        m_stateConnection = connect(window, &QWindow::windowStateChanged, this,
                                    [this](Qt::WindowState) { onStateChanged(m_window->windowStates()); });
}

// Compares old and new flags and reports only real differences. Going from maximised to maximised
// plus minimised, for example, emits nothing, since neither watched flag changed.
void WindowManager::onStateChanged(Qt::WindowStates states) {
    const bool wasMax = m_lastStates.testFlag(Qt::WindowMaximized);
    const bool nowMax = states.testFlag(Qt::WindowMaximized);
    const bool wasFull = m_lastStates.testFlag(Qt::WindowFullScreen);
    // Stored before anything is emitted, so a slot that changes the window again is compared with
    // the new states, not the old ones.
    m_lastStates = states;
    if (wasFull != states.testFlag(Qt::WindowFullScreen))
        Q_EMIT fullScreenChanged();
    if (wasMax == nowMax)
        return;
    Q_EMIT maximizedChanged();
    // Copy: a listener may unregister itself while being called.
    const auto listeners = m_listeners;
    for (auto* l : listeners) {
        // An earlier listener may have removed a later one, which may be gone by now; only those
        // still registered are called.
        if (std::find(m_listeners.begin(), m_listeners.end(), l) == m_listeners.end())
            continue;
        nowMax ? l->onWindowMaximize() : l->onWindowUnmaximize();
    }
}

void WindowManager::waitUntilReadyToShow() {
    log(QStringLiteral("waitUntilReadyToShow"));
    // Creates the native window without showing it; an existing handle means this was already
    // done.
    if (m_window && !m_window->handle())
        m_window->create();
}

void WindowManager::setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility) {
    log(QStringLiteral("setTitleBarStyle:%1:%2")
            .arg(style == TitleBarStyle::Hidden ? "hidden" : "normal", windowButtonVisibility ? "true" : "false"));
    if (!m_window)
        return;
    // The frame draws its own bar and buttons, so the system decoration goes entirely.
    m_window->setFlag(Qt::FramelessWindowHint, style == TitleBarStyle::Hidden);
    m_window->setFlag(Qt::Window, true);
}

bool WindowManager::isFullScreen() const { return m_window && m_window->windowStates().testFlag(Qt::WindowFullScreen); }

// Changes one flag only, so a maximised window keeps that flag while in full screen and still has
// it on leaving.
void WindowManager::setFullScreen(bool fullScreen) {
    log(QStringLiteral("setFullScreen:%1").arg(fullScreen ? "true" : "false"));
    if (!m_window)
        return;
    auto states = m_window->windowStates();
    states.setFlag(Qt::WindowFullScreen, fullScreen);
    m_window->setWindowStates(states);
}

bool WindowManager::isMaximized() const { return m_window && m_window->windowStates().testFlag(Qt::WindowMaximized); }

void WindowManager::maximize() {
    log(QStringLiteral("maximize"));
    if (m_window)
        m_window->setWindowStates((m_window->windowStates() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void WindowManager::unmaximize() {
    log(QStringLiteral("unmaximize"));
    if (m_window)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMaximized);
}

bool WindowManager::isMinimized() const { return m_window && m_window->windowStates().testFlag(Qt::WindowMinimized); }

// Keeps the maximised flag, so restore(), which clears only the minimised one, brings a maximised
// window back maximised.
void WindowManager::minimize() {
    log(QStringLiteral("minimize"));
    if (m_window)
        m_window->setWindowStates(m_window->windowStates() | Qt::WindowMinimized);
}

void WindowManager::restore() {
    log(QStringLiteral("restore"));
    if (m_window)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
}

void WindowManager::setSize(QSize size) {
    log(QStringLiteral("setSize:%1x%2").arg(size.width()).arg(size.height()));
    // Each dimension is raised to the minimum separately: 1000x400 with a minimum of 800x600
    // becomes 1000x600. The log keeps the size asked for.
    if (m_window)
        m_window->resize(size.expandedTo(m_window->minimumSize()));
}

QRect WindowManager::bounds() const { return m_window ? m_window->geometry() : QRect(); }

void WindowManager::setPosition(QPoint topLeft) {
    log(QStringLiteral("setPosition:%1,%2").arg(topLeft.x()).arg(topLeft.y()));
    if (m_window)
        m_window->setPosition(topLeft);
}

// Adds half the spare room to the area's own origin: 1280x720 in a 1920x1050 area starting at
// (0,30) gives (320,195). A size larger than the area gives a corner outside it.
QPoint WindowManager::centeredTopLeft(const QRect& available, const QSize& size) {
    return {available.x() + (available.width() - size.width()) / 2,
            available.y() + (available.height() - size.height()) / 2};
}

void WindowManager::center() {
    log(QStringLiteral("center"));
    if (!m_window)
        return;
    // Centres on the screen under the cursor, falling back to the primary one when the cursor lies
    // on none.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (m_window->screen() != screen)
        m_window->setScreen(screen);
    m_window->setPosition(centeredTopLeft(screen->availableGeometry(), m_window->size()));
}

void WindowManager::setMinimumSize(QSize size) {
    log(QStringLiteral("setMinimumSize:%1x%2").arg(size.width()).arg(size.height()));
    if (!m_window)
        return;
    m_window->setMinimumSize(size);
    // Grows only the dimension that is too small, so the order of setSize() and setMinimumSize()
    // does not matter for the lower limit.
    if (m_window->width() < size.width() || m_window->height() < size.height())
        m_window->resize(m_window->size().expandedTo(size));
}

void WindowManager::setBackgroundColor(QColor color) {
    log(QStringLiteral("setBackgroundColor:%1").arg(color.name(QColor::HexArgb)));
    // Only a QQuickWindow has a clear colour to set; for another kind of window the call is just
    // logged.
    if (auto* quick = qobject_cast<QQuickWindow*>(m_window.data()))
        quick->setColor(color);
}

void WindowManager::setSkipTaskbar(bool skip) {
    log(QStringLiteral("setSkipTaskbar:%1").arg(skip ? "true" : "false"));
    m_skipTaskbar = skip;
    if (!m_window)
        return;
    // A plain top-level window is listed in the taskbar; a tool window is not.
    m_window->setFlag(Qt::Tool, skip);
}

void WindowManager::show() {
    log(QStringLiteral("show"));
    if (!m_window)
        return;
    m_window->setVisible(true);
    m_window->raise();
}

void WindowManager::focus() {
    log(QStringLiteral("focus"));
    if (m_window)
        m_window->requestActivate();
}

void WindowManager::close() {
    log(QStringLiteral("close"));
    if (m_window)
        m_window->close();
}

void WindowManager::toggleMaximize() { isMaximized() ? unmaximize() : maximize(); }

bool WindowManager::startDragging() { return m_window && m_window->startSystemMove(); }

bool WindowManager::startResizing(int edges) {
    // QML passes the edges as a plain integer, which is turned back into flags here. The result is
    // false when there is no window or the platform cannot start a system resize.
    return m_window && m_window->startSystemResize(Qt::Edges(edges));
}

// Registering twice has no effect, so a listener gets one call per change. The pointer is not
// owned: a listener must be removed before it is destroyed.
void WindowManager::addListener(WindowListener* listener) {
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void WindowManager::removeListener(WindowListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

}  // namespace kavro
