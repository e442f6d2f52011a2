/*
 * Keeps one full-screen flag for the process and, per title bar, a copy of the window's maximised
 * state. A title bar registers as listener on completion, reads the state once, then follows the
 * callbacks. Its buttons only ask the manager, so the copy changes when the window reports back.
 */
#include "WindowFrameController.h"

namespace kavro {

WindowFrameController* WindowFrameController::instance() {
    static WindowFrameController* controller = new WindowFrameController();
    return controller;
}

WindowFrameController* WindowFrameController::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine would own the singleton and delete it with itself.
    QJSEngine::setObjectOwnership(instance(), QJSEngine::CppOwnership);
    return instance();
}

void WindowFrameController::setFullScreen(bool value) {
    if (m_fullScreen == value)
        return;
    m_fullScreen = value;
    Q_EMIT isFullScreenChanged(value);
}

bool WindowFrameController::isTestRun() { return qEnvironmentVariableIsSet("KAVRO_TEST_RUN"); }

TitleBarController::TitleBarController(QObject* parent)
    : QObject(parent), m_manager(WindowManager::instance()) {}

TitleBarController::~TitleBarController() {
    // In a test run nothing was registered. Removal uses the current manager, so
    // setWindowManager() belongs before componentComplete().
    if (m_registered)
        m_manager->removeListener(this);
}

void TitleBarController::componentComplete() {
    if (WindowFrameController::isTestRun())
        return;
    m_manager->addListener(this);
    m_registered = true;
    // The query answers synchronously here; no window yet reads as "not maximised".
    setMaximized(m_manager->isMaximized());
}

void TitleBarController::onWindowMaximize() { setMaximized(true); }
void TitleBarController::onWindowUnmaximize() { setMaximized(false); }

void TitleBarController::setMaximized(bool value) {
    if (m_isMaximized == value)
        return;
    m_isMaximized = value;
    Q_EMIT isMaximizedChanged();
}

void TitleBarController::minimize() { m_manager->minimize(); }

void TitleBarController::toggleMaximize() { m_isMaximized ? m_manager->unmaximize() : m_manager->maximize(); }

void TitleBarController::close() { m_manager->close(); }

void TitleBarController::startDrag() { m_manager->startDragging(); }

}  // namespace kavro
