#pragma once

#include "MpvPlayer.h"
#include "VideoRenderNode.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QQmlEngine>
#include <QQuickItem>

#include <atomic>
#include <memory>

namespace kavro {

// The picture of one MpvPlayer, drawn by libmpv's OpenGL render API on the render thread
// (straight into the window when the surface fills it), with the player's subtitle line drawn
// over it. One surface per player; see docs/player.md for the threading and tear-down order.
class VideoSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kavro::MpvPlayer* player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool fullScreen READ isFullScreen NOTIFY fullScreenChanged)
    // The subtitle line's text and margins, as a share of their full-window sizes.
    Q_PROPERTY(qreal subtitleScale READ subtitleScale WRITE setSubtitleScale NOTIFY subtitleScaleChanged)
    // Layers over the surface (the controls' glass) take a new video frame at most this often,
    // in milliseconds, and always the last one once playback stops; 0: every frame. Each layer
    // update is a blur of its own, while the window takes every frame either way.
    Q_PROPERTY(int layerFrameInterval READ layerFrameInterval WRITE setLayerFrameInterval NOTIFY layerFrameIntervalChanged)
public:
    // Contain: the whole picture, bars where the shapes differ. Cover: fills the item, cropped.
    enum Fit { Contain, Cover };
    Q_ENUM(Fit)

    explicit VideoSurface(QQuickItem* parent = nullptr);
    ~VideoSurface() override;

    MpvPlayer* player() const { return m_player; }
    void setPlayer(MpvPlayer* player);
    Fit fit() const { return m_fit; }
    void setFit(Fit fit);
    qreal subtitleScale() const { return m_subtitleScale; }
    void setSubtitleScale(qreal scale);
    int layerFrameInterval() const { return m_layerFrameInterval; }
    void setLayerFrameInterval(int ms);

    // libmpv has a new frame (GUI thread).
    void videoFrameReady();

    // Native full screen of the window holding this surface. false when there is no window.
    Q_INVOKABLE bool enterNativeFullScreen();
    Q_INVOKABLE bool exitNativeFullScreen();
    bool isFullScreen() const;

    // Video frames drawn so far (any thread may read it).
    int renderedFrameCount() const { return m_counters->frames.load(); }
    // The same counter, for readers on the render thread that may outlive this item.
    std::shared_ptr<const std::atomic<int>> renderedFrameCounter() const {
        return {m_counters, &m_counters->frames};
    }
    // Renders libmpv made straight into the window (or layer) that showed the surface, without
    // a picture of its own to copy.
    int directRenderCount() const { return m_counters->direct.load(); }
    // Draws of the picture into layers, and the newest video frame (by renderedFrameCount) a
    // layer has drawn.
    int layerDrawCount() const { return m_counters->layerDraws.load(); }
    int layerFrame() const { return m_counters->layerFrame.load(); }

Q_SIGNALS:
    void playerChanged();
    void fitChanged();
    void subtitleScaleChanged();
    void fullScreenChanged();
    void layerFrameIntervalChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    void applyFit();
    void updateSubtitle();
    // A change layers over the surface must show at once (size, player).
    void refresh();
    void refreshLayers();

    QPointer<MpvPlayer> m_player;
    QMetaObject::Connection m_subtitleConnection;
    QMetaObject::Connection m_disposedConnection;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_windowWidthConnection;
    QMetaObject::Connection m_windowHeightConnection;
    QMetaObject::Connection m_destroyedConnection;
    Fit m_fit = Contain;
    qreal m_subtitleScale = 1.0;
    QQuickItem* m_subtitleItem = nullptr;
    int m_layerFrameInterval = 0;
    bool m_layersDirty = true;  // read and cleared at the next sync
    QElapsedTimer m_layerClock;  // since layers last took a frame
    QTimer m_layerTrail;  // gives layers the frame they skipped when no other follows
    std::shared_ptr<VideoRenderNode::Counters> m_counters = std::make_shared<VideoRenderNode::Counters>();
};

}  // namespace kavro
