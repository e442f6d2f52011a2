#pragma once

#include "MpvHandle.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QMatrix4x4>
#include <QSGRenderNode>

#include <atomic>
#include <memory>

struct mpv_render_context;
class QOpenGLExtraFunctions;
class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace kavro {

class MpvPlayer;
class VideoSurface;

// Draws one player's picture in the scene graph, on the render thread, GL current.
//
// Where the surface spans the whole width of the window up from its bottom edge (all of it, as
// the player page in full screen has it, or all but the title bar above), libmpv renders
// straight into that part of the window's framebuffer: no copy of the picture at all. Where
// it does not (a smaller item, a page sliding in, a glass capture of part of the picture),
// libmpv renders into a framebuffer of the item's size once per video frame and that is drawn
// as a texture, once per target that shows it. A glass capture over a picture drawn straight
// reads a half-size copy of it instead, taken right after it was drawn: the window keeps its
// straight picture and the copy costs a quarter of its pixels.
class VideoRenderNode : public QSGRenderNode {
public:
    struct Counters {
        std::atomic<int> frames{0};  // new video frames libmpv handed over
        std::atomic<int> direct{0};  // renders straight into the target
        std::atomic<int> layerDraws{0};  // draws into layers
        std::atomic<int> layerFrame{0};  // the newest frame (by `frames`) a layer drew
    };

    VideoRenderNode(VideoSurface* surface, std::shared_ptr<Counters> counters);
    ~VideoRenderNode() override;

    // Sync step (render thread, GUI thread blocked): follows the surface's player and size.
    void synchronize(VideoSurface* surface);

    void prepare() override;
    void render(const RenderState* state) override;
    void releaseResources() override;
    StateFlags changedStates() const override;
    RenderingFlags flags() const override;
    QRectF rect() const override;

private:
    void createContext();
    void freeContext();
    void freeGl();
    bool renderInto(int fbo, int width, int height, bool flipY);
    void drawTexture(const RenderState* state, unsigned texture);
    void copyBand(QOpenGLExtraFunctions* gl, int framebuffer, QSize band, bool topAtTop);

    QObject* m_relay;  // GUI-thread object libmpv's update callback posts through
    std::shared_ptr<Counters> m_counters;
    MpvHandlePtr m_core;
    mpv_render_context* m_context = nullptr;
    bool m_contextFailed = false;
    QSizeF m_size;
    QSize m_windowSize;  // in device pixels
    qreal m_devicePixelRatio = 1.0;
    // Since a layer last drew the picture: while layers read it, each new frame drawn straight
    // is copied for them.
    QElapsedTimer m_sinceLayerDraw;
    int m_layerFrameInterval = 0;  // the surface's
    QMatrix4x4 m_matrix;  // item to target, and opacity, of the render being prepared
    qreal m_opacity = 1.0;
    // The picture of the newest video frame, when a target needed it as a texture.
    std::unique_ptr<QOpenGLFramebufferObject> m_fbo;
    bool m_fboCurrent = false;
    int m_fboFrame = 0;  // the frame it holds
    // Half the size of the picture drawn straight into the window at its last frame, for layers.
    std::unique_ptr<QOpenGLFramebufferObject> m_copy;
    bool m_copyCurrent = false;  // taken at the window's last draw
    int m_copyFrame = 0;  // the frame it holds
    std::unique_ptr<QOpenGLShaderProgram> m_program;
    unsigned m_vertexBuffer = 0;
};

}  // namespace kavro
