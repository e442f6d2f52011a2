#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QRect>
#include <QStringList>
#include <QWindow>

namespace kavro {

// Receives the window's maximise and restore events.
class WindowListener {
public:
    virtual ~WindowListener() = default;
    virtual void onWindowMaximize() {}
    virtual void onWindowUnmaximize() {}
};

// Our window-manager layer over QWindow: the operations start-up and the title bar use.
class WindowManager : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool maximized READ isMaximized NOTIFY maximizedChanged)
    Q_PROPERTY(bool fullScreen READ isFullScreen NOTIFY fullScreenChanged)
public:
    enum class TitleBarStyle { Normal, Hidden };

    // No default constructor: QML must take the process-wide instance through create().
    explicit WindowManager(QObject* parent);
    static WindowManager* instance();
    static WindowManager* create(QQmlEngine*, QJSEngine*);

    void ensureInitialized();
    bool isInitialized() const { return m_initialized; }
    void attach(QWindow* window);
    QWindow* window() const { return m_window; }

    void waitUntilReadyToShow();
    void setTitleBarStyle(TitleBarStyle style, bool windowButtonVisibility);
    bool isFullScreen() const;
    void setFullScreen(bool fullScreen);
    bool isMaximized() const;
    Q_INVOKABLE void maximize();
    Q_INVOKABLE void unmaximize();
    bool isMinimized() const;
    Q_INVOKABLE void minimize();
    void restore();
    void setSize(QSize size);
    QRect bounds() const;
    void setPosition(QPoint topLeft);
    void center();
    void setMinimumSize(QSize size);
    void setBackgroundColor(QColor color);
    void setSkipTaskbar(bool skip);
    bool isSkipTaskbar() const { return m_skipTaskbar; }
    void show();
    void focus();
    Q_INVOKABLE void close();

    Q_INVOKABLE void toggleMaximize();
    Q_INVOKABLE bool startDragging();
    Q_INVOKABLE bool startResizing(int edges);  // Qt::Edges

    void addListener(WindowListener* listener);
    void removeListener(WindowListener* listener);
    int listenerCount() const { return int(m_listeners.size()); }

    // The operations applied so far, in order (start-up order is part of the contract).
    const QStringList& operationLog() const { return m_log; }
    void clearOperationLog() { m_log.clear(); }

    // Top-left corner that centres `size` in `available`.
    static QPoint centeredTopLeft(const QRect& available, const QSize& size);

Q_SIGNALS:
    void maximizedChanged();
    void fullScreenChanged();

private:
    void onStateChanged(Qt::WindowStates states);
    void log(const QString& op) { m_log << op; }

    QPointer<QWindow> m_window;
    bool m_initialized = false;
    bool m_skipTaskbar = false;
    Qt::WindowStates m_lastStates = Qt::WindowNoState;
    std::vector<WindowListener*> m_listeners;
    QStringList m_log;
    QMetaObject::Connection m_stateConnection;
};

}  // namespace kavro
