#pragma once

#include <QObject>
#include <QQmlEngine>

#include "platform/WindowManager.h"

namespace kavro {

// Process-wide full-screen flag: while true the frame draws no title bar.
class WindowFrameController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool isFullScreen READ isFullScreen NOTIFY isFullScreenChanged)
    Q_PROPERTY(bool testRun READ isTestRun CONSTANT)
public:
    static WindowFrameController* instance();
    static WindowFrameController* create(QQmlEngine*, QJSEngine*);

    bool isFullScreen() const { return m_fullScreen; }
    Q_INVOKABLE void setFullScreen(bool value);

    // KAVRO_TEST_RUN present in the environment: frames are drawn without title bar.
    static bool isTestRun();

Q_SIGNALS:
    void isFullScreenChanged(bool value);

private:
    // Private and not inherited: QML must take the process-wide instance through create().
    WindowFrameController() : QObject(nullptr) {}
    bool m_fullScreen = false;
};

// State of one title bar: mirrors the window's maximised flag through the listener.
class TitleBarController : public QObject, public QQmlParserStatus, public WindowListener {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool isMaximized READ isMaximized NOTIFY isMaximizedChanged)
public:
    explicit TitleBarController(QObject* parent = nullptr);
    ~TitleBarController() override;

    bool isMaximized() const { return m_isMaximized; }
    Q_INVOKABLE void minimize();
    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE void close();
    Q_INVOKABLE void startDrag();

    void classBegin() override {}
    void componentComplete() override;
    void onWindowMaximize() override;
    void onWindowUnmaximize() override;

    void setWindowManager(WindowManager* manager) { m_manager = manager; }

Q_SIGNALS:
    void isMaximizedChanged();

private:
    void setMaximized(bool value);
    WindowManager* m_manager;
    bool m_isMaximized = false;
    bool m_registered = false;
};

}  // namespace kavro
