/*
 * Ties one player to an item in the scene graph: GUI-thread events set flags and ask for an
 * update, and the next sync hands the item's state to the render node. Two kinds of update run
 * side by side: one redraws the window alone, the other also marks the node so layers over the
 * surface are drawn again. New video frames choose between them by elapsed time, while a change of
 * size, player or window always takes the second. The subtitle line is a separate QML child, fed
 * from the player's text.
 */
#include "VideoSurface.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>

#include <algorithm>

namespace kavro {


VideoSurface::VideoSurface(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
    m_layerTrail.setSingleShot(true);
    connect(&m_layerTrail, &QTimer::timeout, this, &VideoSurface::refreshLayers);
    // Nothing here resumes playback when the application becomes active again.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Suspended is the platform taking the app away; hidden or minimised keeps playing.
        if (state == Qt::ApplicationSuspended && m_player && m_player->isPlaying())
            m_player->pause();
    });
}

VideoSurface::~VideoSurface() {
    // The render context goes with this surface: later opens wait for a new one.
    if (m_player)
        m_player->setVideoOutputReady(false);
}

QSGNode* VideoSurface::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    // Render thread, GUI thread blocked: the node reads this item and its player here.
    auto* node = static_cast<VideoRenderNode*>(old);
    // The node shares the counters, so counts carry on when a later node replaces this one.
    if (!node)
        node = new VideoRenderNode(this, m_counters);
    node->synchronize(this);
    // The window draws the node's newest frame whether or not it is marked; a layer over the
    // surface is drawn again only when it is.
    if (m_layersDirty || !old)
        node->markDirty(QSGNode::DirtyMaterial);
    // Cleared at each sync, so several refreshes between two syncs cost layers one redraw.
    m_layersDirty = false;
    return node;
}

void VideoSurface::refresh() {
    m_layersDirty = true;
    update();
}

// Restarting the clock and stopping the timer together keeps a pending trail from drawing the same
// frame into layers twice.
void VideoSurface::refreshLayers() {
    m_layerClock.start();
    m_layerTrail.stop();
    refresh();
}

void VideoSurface::videoFrameReady() {
    // An invalid clock means layers have not taken a frame yet, so the first one goes through at
    // once.
    if (m_layerFrameInterval <= 0 || !m_layerClock.isValid() || m_layerClock.elapsed() >= m_layerFrameInterval) {
        refreshLayers();
        return;
    }
    // A running timer is left alone, or steady frames would keep pushing it back. With an interval
    // of 100, a frame at 30 ms starts it for 70 ms; one at 60 ms changes nothing, and layers then
    // get the newest frame at about 100 ms.
    if (!m_layerTrail.isActive())
        m_layerTrail.start(int(m_layerFrameInterval - m_layerClock.elapsed()));
    // A frame with nothing marked: the window still draws it.
    update();
    if (QQuickWindow* w = window())
        w->update();
}

void VideoSurface::setLayerFrameInterval(int ms) {
    ms = std::max(0, ms);
    if (ms == m_layerFrameInterval)
        return;
    m_layerFrameInterval = ms;
    // With no interval left to wait for, the frame layers skipped is shown now.
    if (ms == 0 && m_layerTrail.isActive())
        refreshLayers();
    update();
    Q_EMIT layerFrameIntervalChanged();
}

void VideoSurface::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        refresh();
}

void VideoSurface::setPlayer(MpvPlayer* player) {
    if (m_player == player)
        return;
    // The old player is told before the pointer moves on, as it can no longer be reached from here
    // afterwards.
    if (m_player)
        m_player->setVideoOutputReady(false);
    disconnect(m_subtitleConnection);
    disconnect(m_disposedConnection);
    disconnect(m_destroyedConnection);
    m_player = player;
    if (player) {
        m_subtitleConnection = connect(player, &MpvPlayer::subtitleTextChanged, this, &VideoSurface::updateSubtitle);
        m_disposedConnection = connect(player, &MpvPlayer::disposedChanged, this, [this] { refresh(); });
        // QPointer is already null when destroyed() is emitted, so updateSubtitle() clears the
        // text instead of reading a dying player.
        m_destroyedConnection = connect(player, &QObject::destroyed, this, [this] {
            updateSubtitle();
            refresh();
            Q_EMIT playerChanged();
        });
    }
    // The fit may have been chosen before there was a player, so each new one is given it here.
    applyFit();
    updateSubtitle();
    refresh();
    Q_EMIT playerChanged();
}

void VideoSurface::setFit(Fit fit) {
    if (m_fit == fit)
        return;
    m_fit = fit;
    applyFit();
    Q_EMIT fitChanged();
}

void VideoSurface::setSubtitleScale(qreal scale) {
    if (qFuzzyCompare(m_subtitleScale, scale) || scale <= 0)
        return;
    m_subtitleScale = scale;
    if (m_subtitleItem)
        m_subtitleItem->setProperty("sizeFactor", scale);
    Q_EMIT subtitleScaleChanged();
}

void VideoSurface::applyFit() {
    // libmpv keeps the aspect ratio; pan-and-scan 1 zooms until the item is filled.
    if (m_player && !m_player->isDisposed())
        m_player->setMpvPropertyDetached(QStringLiteral("panscan"),
                                         m_fit == Cover ? QStringLiteral("1.0") : QStringLiteral("0.0"));
}

void VideoSurface::componentComplete() {
    QQuickItem::componentComplete();
    QQmlEngine* engine = qmlEngine(this);
    // Without a QML engine the surface still works, but has no subtitle line.
    if (!engine || m_subtitleItem)
        return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Kavro/platform/player/VideoSubtitles.qml")));
    QObject* object = component.create(qmlContext(this));
    m_subtitleItem = qobject_cast<QQuickItem*>(object);
    if (!m_subtitleItem) {
        for (const auto& e : component.errors())
            qWarning().noquote() << e.toString();
        // Covers a root object that is not a QQuickItem; deleting null is harmless.
        delete object;
        return;
    }
    // The QObject parent owns the item; the parent item below is what gets it drawn.
    m_subtitleItem->setParent(this);
    m_subtitleItem->setParentItem(this);
    m_subtitleItem->setObjectName(QStringLiteral("videoSubtitles"));
    m_subtitleItem->setProperty("sizeFactor", m_subtitleScale);
    // Text and scale set before this point found no item to go to, so both are applied now.
    updateSubtitle();
}

void VideoSurface::updateSubtitle() {
    if (m_subtitleItem)
        m_subtitleItem->setProperty("text", m_player ? m_player->subtitleText() : QString());
}

void VideoSurface::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange)
        return;
    disconnect(m_windowConnection);
    disconnect(m_windowWidthConnection);
    disconnect(m_windowHeightConnection);
    if (data.window) {
        m_windowConnection =
            connect(data.window, &QWindow::windowStateChanged, this, [this] { Q_EMIT fullScreenChanged(); });
        // The node judges from the window's size whether the surface fills it.
        m_windowWidthConnection = connect(data.window, &QWindow::widthChanged, this, [this] { refresh(); });
        m_windowHeightConnection = connect(data.window, &QWindow::heightChanged, this, [this] { refresh(); });
    }
    // Also emitted when the item leaves its window, since isFullScreen() is then false.
    Q_EMIT fullScreenChanged();
}

bool VideoSurface::isFullScreen() const {
    return window() && window()->windowStates().testFlag(Qt::WindowFullScreen);
}

bool VideoSurface::enterNativeFullScreen() {
    QQuickWindow* w = window();
    if (!w)
        return false;
    // Other states are kept: a maximised window that enters and leaves full screen is maximised
    // again.
    w->setWindowStates((w->windowStates() & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    return true;
}

bool VideoSurface::exitNativeFullScreen() {
    QQuickWindow* w = window();
    if (!w)
        return false;
    w->setWindowStates(w->windowStates() & ~Qt::WindowFullScreen);
    return true;
}

}  // namespace kavro
