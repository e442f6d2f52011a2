#include "VideoRenderNode.h"

#include "MpvPlayer.h"
#include "VideoSurface.h"

#include <mpv/render_gl.h>

#include <QGuiApplication>
#include <QMatrix4x4>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QVector4D>

#include <algorithm>
#include <vector>

namespace kavro {

namespace {

// Lives on the GUI thread; libmpv's update callback (any thread) reaches the item through it.
// It outlives the render context, so a callback never finds it gone.
class FrameRelay : public QObject {
public:
    explicit FrameRelay(VideoSurface* item) : m_item(item) {}
    static void onMpvUpdate(void* ctx) {
        auto* relay = static_cast<FrameRelay*>(ctx);
        QMetaObject::invokeMethod(
            relay, [relay] {
                if (relay->m_item)
                    relay->m_item->videoFrameReady();
            },
            Qt::QueuedConnection);
    }

private:
    QPointer<VideoSurface> m_item;  // touched on the GUI thread only
};

void* getProcAddress(void*, const char* name) {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    return ctx ? reinterpret_cast<void*>(ctx->getProcAddress(name)) : nullptr;
}

const char* kVertexShader = R"(
attribute highp vec4 vertex;
uniform highp mat4 matrix;
varying highp vec2 coord;
void main() {
    coord = vertex.zw;
    gl_Position = matrix * vec4(vertex.xy, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(
uniform sampler2D picture;
uniform lowp float opacity;
varying highp vec2 coord;
void main() {
    gl_FragColor = texture2D(picture, coord) * opacity;
}
)";

// The copy of a picture drawn straight that layers read: half its size, which a blur hides.
QSize copySize(QSize band) { return (band / 2).expandedTo(QSize(1, 1)); }

// Where the item lands in the framebuffer being drawn, in that framebuffer's pixels.
struct Placement {
    GLint framebuffer = 0;
    QSize target;  // the whole framebuffer, which the scene graph's viewport covers
    QRectF pixels;       // GL's convention: y counts from the bottom row
    bool axisAligned = false;
    bool topAtTop = false;  // the item's top edge is on the framebuffer's top side

};

// The size of the framebuffer bound for drawing. The scene graph's viewport covers all of it,
// but GL_VIEWPORT may still hold another pass's value here: Qt sets it lazily.
QSize boundFramebufferSize(QOpenGLExtraFunctions* gl, GLint framebuffer, const QSize& windowSize) {
    if (framebuffer == GLint(QOpenGLContext::currentContext()->defaultFramebufferObject()))
        return windowSize;
    GLint type = GL_NONE, name = 0;
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    gl->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    GLint width = 0, height = 0;
    if (type == GL_TEXTURE) {
        GLint previous = 0;
        gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        gl->glBindTexture(GL_TEXTURE_2D, GLuint(name));
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
        gl->glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    } else if (type == GL_RENDERBUFFER) {
        GLint previous = 0;
        gl->glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
        gl->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        gl->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        gl->glBindRenderbuffer(GL_RENDERBUFFER, GLuint(previous));
    }
    return {width, height};
}

Placement placementOf(QOpenGLExtraFunctions* gl, const QMatrix4x4& toClip, const QSizeF& size,
                      const QSize& windowSize) {
    Placement p;
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &p.framebuffer);
    p.target = boundFramebufferSize(gl, p.framebuffer, windowSize);
    const auto toPixels = [&](qreal x, qreal y) {
        const QVector4D clip = toClip * QVector4D(float(x), float(y), 0.0f, 1.0f);
        const float w = qFuzzyIsNull(clip.w()) ? 1.0f : clip.w();
        return QPointF((clip.x() / w + 1.0) / 2.0 * p.target.width(), (clip.y() / w + 1.0) / 2.0 * p.target.height());
    };
    const QPointF topLeft = toPixels(0, 0), topRight = toPixels(size.width(), 0),
                  bottomLeft = toPixels(0, size.height()), bottomRight = toPixels(size.width(), size.height());
    p.axisAligned = qAbs(topLeft.y() - topRight.y()) < 0.5 && qAbs(topLeft.x() - bottomLeft.x()) < 0.5 &&
                    topLeft.x() < topRight.x();
    p.topAtTop = topLeft.y() > bottomLeft.y();
    p.pixels = QRectF(topLeft, bottomRight).normalized();
    return p;
}

}  // namespace

VideoRenderNode::VideoRenderNode(VideoSurface* surface, std::shared_ptr<Counters> counters)
    : m_relay(new FrameRelay(surface)), m_counters(std::move(counters)) {
    // Made on the render thread; it belongs to the GUI thread, as the item does.
    m_relay->moveToThread(surface->thread());
}

VideoRenderNode::~VideoRenderNode() {
    // Render thread, GL current: the render context goes before the core can.
    freeGl();
    freeContext();
    m_relay->deleteLater();
}

void VideoRenderNode::synchronize(VideoSurface* surface) {
    MpvPlayer* player = surface->player();
    MpvHandlePtr core = player && !player->isDisposed() ? player->handleForRendering() : nullptr;
    if (core != m_core) {
        freeContext();
        m_contextFailed = false;
        m_fboCurrent = false;
        m_core = std::move(core);
    }
    // Without a render context libmpv reports its missing video output itself; the player
    // must not hold its opens forever.
    if ((m_context || m_contextFailed) && player && !player->isVideoOutputReady()) {
        QPointer<MpvPlayer> target(player);
        QMetaObject::invokeMethod(
            player, [target] {
                if (target)
                    target->setVideoOutputReady(true);
            },
            Qt::QueuedConnection);
    }
    m_size = surface->size();
    m_layerFrameInterval = surface->layerFrameInterval();
    if (QQuickWindow* window = surface->window()) {
        m_devicePixelRatio = window->effectiveDevicePixelRatio();
        m_windowSize = window->size() * m_devicePixelRatio;
    }
}

void VideoRenderNode::createContext() {
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    GLint framebuffer = 0, viewport[4] = {0, 0, 0, 0};
    gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    gl->glGetIntegerv(GL_VIEWPORT, viewport);
    mpv_opengl_init_params glInit{&getProcAddress, nullptr};
    // Off: it would oblige us to call mpv_render_context_update on every callback.
    int advancedControl = 0;
    std::vector<mpv_render_param> params = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
        {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advancedControl},
    };
#if QT_CONFIG(xcb)
    // Lets hardware decoding share frames with GL on X11.
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
        if (x11->display())
            params.push_back({MPV_RENDER_PARAM_X11_DISPLAY, x11->display()});
#endif
    params.push_back({MPV_RENDER_PARAM_INVALID, nullptr});
    if (mpv_render_context_create(&m_context, m_core->get(), params.data()) < 0) {
        m_context = nullptr;
        m_contextFailed = true;
    } else {
        mpv_render_context_set_update_callback(m_context, &FrameRelay::onMpvUpdate, m_relay);
    }
    QQuickOpenGLUtils::resetOpenGLState();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
    gl->glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    // The next sync tells the player whether its video output is ready.
    FrameRelay::onMpvUpdate(m_relay);
}

void VideoRenderNode::freeContext() {
    if (m_context) {
        // After this no update callback runs any more.
        mpv_render_context_free(m_context);
        m_context = nullptr;
    }
    m_core.reset();
}

void VideoRenderNode::freeGl() {
    m_fbo.reset();
    m_fboCurrent = false;
    m_copy.reset();
    m_copyCurrent = false;
    m_program.reset();
    if (m_vertexBuffer) {
        if (QOpenGLContext* ctx = QOpenGLContext::currentContext())
            ctx->functions()->glDeleteBuffers(1, &m_vertexBuffer);
        m_vertexBuffer = 0;
    }
}

void VideoRenderNode::releaseResources() { freeGl(); }

void VideoRenderNode::prepare() {
    // Qt 6.4 hands out the matrix only here: in render() it points at a stale stack slot.
    m_matrix = *matrix();
    m_opacity = inheritedOpacity();
}

bool VideoRenderNode::renderInto(int fbo, int width, int height, bool flipY) {
    mpv_opengl_fbo target{fbo, width, height, 0};
    int flip = flipY ? 1 : 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &target},
        {MPV_RENDER_PARAM_FLIP_Y, &flip},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    return mpv_render_context_render(m_context, params) >= 0;
}

void VideoRenderNode::render(const RenderState* state) {
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx)
        return;
    QOpenGLExtraFunctions* gl = ctx->extraFunctions();
    // Created here, inside the scene graph's window for foreign GL work.
    if (m_core && !m_context && !m_contextFailed)
        createContext();
    if (m_size.isEmpty())
        return;

    const QMatrix4x4 toClip = *state->projectionMatrix() * m_matrix;
    const Placement where = placementOf(gl, toClip, m_size, m_windowSize);
    if (where.target.isEmpty())
        return;
    gl->glViewport(0, 0, where.target.width(), where.target.height());
    const QRect target(QPoint(0, 0), where.target);
    // The surface spans the framebuffer's width up from its bottom row: all of it, or all but a
    // strip at the top (the title bar). libmpv then draws straight into that band, whose
    // viewport starts at the bottom row as GL counts; nothing above it is touched.
    const int bandHeight = qRound(where.pixels.height());
    const QRect band(0, 0, target.width(), bandHeight);
    const bool covers = where.axisAligned &&
                        qAbs(where.pixels.left()) < 0.5 && qAbs(where.pixels.top()) < 0.5 &&
                        qAbs(where.pixels.right() - target.width()) < 0.5 && bandHeight > 0 &&
                        where.pixels.bottom() < target.height() + 0.5 && m_opacity > 0.999 &&
                        !state->stencilEnabled() && (!state->scissorEnabled() || state->scissorRect().contains(band));

    if (!m_context) {
        // Black where the picture goes.
        if (where.axisAligned) {
            const QRect box = where.pixels.toAlignedRect();
            gl->glEnable(GL_SCISSOR_TEST);
            gl->glScissor(box.x(), box.y(), box.width(), box.height());
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            gl->glDisable(GL_SCISSOR_TEST);
        }
        return;
    }

    // The picture as a texture: one of the surface's size on the window, whatever scale a
    // layer draws it at, so layers and the window share it.
    const QSize textureSize = (m_windowSize.isEmpty() ? where.pixels.size() : m_size * m_devicePixelRatio)
                                  .toSize()
                                  .expandedTo(QSize(1, 1));
    const auto refreshTexture = [&] {
        if (!m_fbo || m_fbo->size() != textureSize) {
            m_fbo = std::make_unique<QOpenGLFramebufferObject>(textureSize, QOpenGLFramebufferObject::NoAttachment,
                                                               GL_TEXTURE_2D, GL_RGBA8);
            gl->glBindTexture(GL_TEXTURE_2D, m_fbo->texture());
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            m_fboCurrent = false;
        }
        if (!m_fboCurrent) {
            renderInto(int(m_fbo->handle()), textureSize.width(), textureSize.height(), false);
            m_fboCurrent = true;
            m_fboFrame = m_counters->frames.load();
            QQuickOpenGLUtils::resetOpenGLState();
        }
    };

    const bool window = where.framebuffer == GLint(ctx->defaultFramebufferObject());
    GLuint texture = 0;
    if (!window) {
        // A layer (a glass capture, a page in a transition) shows what the window showed last;
        // only the window takes new frames, so each one reaches the screen.
        m_sinceLayerDraw.start();
        m_counters->layerDraws.fetch_add(1);
        if (m_copyCurrent) {
            texture = m_copy->texture();
            m_counters->layerFrame.store(m_copyFrame);
        } else {
            if (!m_fbo)
                refreshTexture();
            texture = m_fbo->texture();
            m_counters->layerFrame.store(m_fboFrame);
        }
    } else {
        const bool newFrame = mpv_render_context_update(m_context) & MPV_RENDER_UPDATE_FRAME;
        if (newFrame) {
            m_counters->frames.fetch_add(1);
            m_fboCurrent = false;
        }
        // Layers that take a frame now and then still read each one's copy.
        const bool layersRead =
            m_sinceLayerDraw.isValid() && m_sinceLayerDraw.elapsed() < std::max(250, 3 * m_layerFrameInterval);
        // The copy stays the picture for as long as no other frame or band size replaces it (a
        // paused picture under the controls).
        if (newFrame || !covers || (m_copy && m_copy->size() != copySize(band.size())))
            m_copyCurrent = false;
        if (covers) {
            // The band is ours to fill: libmpv draws the picture and its bars in it.
            renderInto(where.framebuffer, band.width(), band.height(), where.topAtTop);
            m_fboCurrent = false;
            m_counters->direct.fetch_add(1);
            QQuickOpenGLUtils::resetOpenGLState();
            // The layers reading the picture (the controls' glass, a blur) draw before the
            // window does: the next frame's get this one.
            if (layersRead && !m_copyCurrent)
                copyBand(gl, where.framebuffer, band.size(), where.topAtTop);
            gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(where.framebuffer));
            gl->glViewport(0, 0, target.width(), target.height());
            return;
        }
        refreshTexture();
        texture = m_fbo->texture();
    }
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(where.framebuffer));
    gl->glViewport(0, 0, where.target.width(), where.target.height());
    drawTexture(state, texture);
    QQuickOpenGLUtils::resetOpenGLState();
    gl->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(where.framebuffer));
    gl->glViewport(0, 0, where.target.width(), where.target.height());
}

void VideoRenderNode::copyBand(QOpenGLExtraFunctions* gl, int framebuffer, QSize band, bool topAtTop) {
    const QSize size = copySize(band);
    if (!m_copy || m_copy->size() != size) {
        m_copy = std::make_unique<QOpenGLFramebufferObject>(size, QOpenGLFramebufferObject::NoAttachment, GL_TEXTURE_2D,
                                                            GL_RGBA8);
        gl->glBindTexture(GL_TEXTURE_2D, m_copy->texture());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
    gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_copy->handle());
    gl->glDisable(GL_SCISSOR_TEST);
    // The texture keeps the picture's top in its first row, as libmpv renders it unflipped;
    // the window holds it the other way up when its top is at the framebuffer's top.
    gl->glBlitFramebuffer(0, 0, band.width(), band.height(), 0, topAtTop ? size.height() : 0, size.width(),
                          topAtTop ? 0 : size.height(), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    m_copyCurrent = true;
    m_copyFrame = m_counters->frames.load();
    QQuickOpenGLUtils::resetOpenGLState();
}

void VideoRenderNode::drawTexture(const RenderState* state, unsigned texture) {
    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    if (!m_program) {
        m_program = std::make_unique<QOpenGLShaderProgram>();
        m_program->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
        m_program->addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
        m_program->bindAttributeLocation("vertex", 0);
        if (!m_program->link()) {
            qWarning("VideoRenderNode: %s", qPrintable(m_program->log()));
            m_program.reset();
            return;
        }
    }
    if (!m_vertexBuffer)
        gl->glGenBuffers(1, &m_vertexBuffer);
    const float w = float(m_size.width()), h = float(m_size.height());
    // x, y in the item; s, t in the picture, whose first row is its top.
    const float vertices[] = {0, 0, 0, 0, w, 0, 1, 0, 0, h, 0, 1, w, h, 1, 1};
    gl->glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    gl->glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STREAM_DRAW);

    m_program->bind();
    m_program->setUniformValue("matrix", *state->projectionMatrix() * m_matrix);
    m_program->setUniformValue("opacity", float(m_opacity));
    m_program->setUniformValue("picture", 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D, texture);

    if (m_opacity < 0.999) {
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        gl->glDisable(GL_BLEND);
    }
    gl->glDisable(GL_DEPTH_TEST);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (state->scissorEnabled()) {
        const QRect r = state->scissorRect();
        gl->glEnable(GL_SCISSOR_TEST);
        gl->glScissor(r.x(), r.y(), r.width(), r.height());
    } else {
        gl->glDisable(GL_SCISSOR_TEST);
    }
    if (state->stencilEnabled()) {
        gl->glEnable(GL_STENCIL_TEST);
        gl->glStencilFunc(GL_EQUAL, state->stencilValue(), 0xff);
        gl->glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    } else {
        gl->glDisable(GL_STENCIL_TEST);
    }

    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    gl->glDisableVertexAttribArray(0);
}

QSGRenderNode::StateFlags VideoRenderNode::changedStates() const {
    return DepthState | StencilState | ScissorState | ColorState | BlendState | CullState | ViewportState |
           RenderTargetState;
}

QSGRenderNode::RenderingFlags VideoRenderNode::flags() const { return BoundedRectRendering; }

QRectF VideoRenderNode::rect() const { return QRectF(QPointF(0, 0), m_size); }

}  // namespace kavro
