#pragma once

#include "platform/MethodChannel.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWindow>

#include <QCoroTask>

#include <chrono>

namespace kavro {

// The native side of picture-in-picture on the Linux desktop (X11). libmpv draws through one
// render context per player, and moving the video surface to another window would cut the file
// that plays, so PiP shrinks the one main window in place: it remembers the geometry, the
// maximised / full-screen state and the minimum size, leaves those states, lowers the minimum,
// puts the window at the bottom-right of its screen's available area at the video's aspect and
// keeps it above the others. Leaving puts all of it back. When the window manager maximises or
// full-screens the window during PiP, PiP is over and the app is told so.
class PipWindowHost : public QObject {
    Q_OBJECT
public:
    static constexpr int kPipWidth = 400;
    static constexpr int kScreenMargin = 16;
    static constexpr QSize kPipMinimumSize{160, 90};
    // How long entering waits for the window manager to leave maximised / full screen.
    static constexpr std::chrono::milliseconds kSettleTime{1500};

    // Answers on the channel for `window` when this platform can move and stack it (X11); null
    // elsewhere (Wayland, offscreen), and the app then has no PiP.
    static PipWindowHost* install(QWindow* window, const QString& channelName, QObject* parent = nullptr);
    static bool platformSupportsPip();

    PipWindowHost(QWindow* window, const QString& channelName, QObject* parent = nullptr);
    ~PipWindowHost() override;

    bool isPip() const { return m_inPip; }

    // The small window's client rectangle: kPipWidth wide at the video's aspect (at most
    // kPipWidth high for a portrait video), kScreenMargin in from the bottom-right corner of
    // `available`, with the window manager's frame inside it too.
    static QRect pipGeometry(const QRect& available, QSize video, const QMargins& frame = {});

Q_SIGNALS:
    // The window moved or resized, or the settle time ran out.
    void settling();

private:
    static QCoro::Task<MethodCallResult> handle(QPointer<PipWindowHost> self, QString method, QVariant arguments);
    static QCoro::Task<bool> enter(QPointer<PipWindowHost> self, QSize video);
    static QCoro::Task<void> settle(QPointer<PipWindowHost> self, QRect target);
    bool exit();
    void onStatesChanged(Qt::WindowStates states);
    void onGeometryChanged();

    struct Saved {
        QRect geometry;
        Qt::WindowStates states;
        QSize minimumSize;
        bool onTop = false;
    };

    QPointer<QWindow> m_window;
    MethodChannel m_channel;
    quint64 m_registration = 0;
    bool m_inPip = false;
    bool m_entering = false;
    Saved m_saved;
    // The last geometry of the window in its normal state: the one to come back to, also when
    // the window manager has not finished leaving full screen as PiP starts.
    QRect m_normalGeometry;
};

}  // namespace kavro
