#include "VideoSurface.h"

#include <mpv/render_gl.h>

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQmlComponent>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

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
                    relay->m_item->update();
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

class VideoSurfaceRenderer : public QQuickFramebufferObject::Renderer {
public:
    VideoSurfaceRenderer(FrameRelay* relay, std::shared_ptr<std::atomic<int>> frames)
        : m_relay(relay), m_frames(std::move(frames)) {}

    ~VideoSurfaceRenderer() override {
        // Render thread, GL current: the render context goes before the core can.
        freeContext();
        m_relay->deleteLater();
    }

    void synchronize(QQuickFramebufferObject* item) override {
        // The GUI thread is blocked here, so the item and its player can be read.
        auto* surface = static_cast<VideoSurface*>(item);
        MpvPlayer* player = surface->player();
        MpvHandlePtr core = player && !player->isDisposed() ? player->handleForRendering() : nullptr;
        if (core != m_core) {
            freeContext();
            m_contextFailed = false;
            m_core = std::move(core);
            if (m_core)
                invalidateFramebufferObject();  // the context is created with the next framebuffer
        }
        // Without a render context libmpv reports its missing video output itself; the
        // player must not hold its opens forever.
        if ((m_context || m_contextFailed) && player && !player->isVideoOutputReady()) {
            QPointer<MpvPlayer> target(player);
            QMetaObject::invokeMethod(
                player, [target] {
                    if (target)
                        target->setVideoOutputReady(true);
                },
                Qt::QueuedConnection);
        }
    }

    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
        if (m_core && !m_context)
            createContext();
        // Opaque: the scene graph draws it without blending.
        QOpenGLFramebufferObjectFormat format;
        format.setInternalTextureFormat(GL_RGB8);
        return new QOpenGLFramebufferObject(size, format);
    }

    void render() override {
        QOpenGLFramebufferObject* fbo = framebufferObject();
        if (!m_context) {
            QOpenGLFunctions* gl = QOpenGLContext::currentContext()->functions();
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        const uint64_t flags = mpv_render_context_update(m_context);
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(m_context, params);
        if (flags & MPV_RENDER_UPDATE_FRAME)
            m_frames->fetch_add(1);
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    void createContext() {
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
            update();  // the next synchronize lets the player's opens go
            return;
        }
        mpv_render_context_set_update_callback(m_context, &FrameRelay::onMpvUpdate, m_relay);
        update();  // the next synchronize tells the player its video output is ready
    }

    void freeContext() {
        if (m_context) {
            // After this no update callback runs any more.
            mpv_render_context_free(m_context);
            m_context = nullptr;
        }
        m_core.reset();
    }

    FrameRelay* m_relay;
    std::shared_ptr<std::atomic<int>> m_frames;
    MpvHandlePtr m_core;
    mpv_render_context* m_context = nullptr;
    bool m_contextFailed = false;
};

}  // namespace

VideoSurface::VideoSurface(QQuickItem* parent) : QQuickFramebufferObject(parent) {
    setFlag(ItemHasContents, true);
    // The render thread draws a new picture whenever libmpv asks; a resize needs a new buffer.
    setTextureFollowsItemSize(true);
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

QQuickFramebufferObject::Renderer* VideoSurface::createRenderer() const {
    // Render thread, GUI thread blocked. The relay belongs to the GUI thread.
    auto* relay = new FrameRelay(const_cast<VideoSurface*>(this));
    relay->moveToThread(thread());
    return new VideoSurfaceRenderer(relay, m_frames);
}

void VideoSurface::setPlayer(MpvPlayer* player) {
    if (m_player == player)
        return;
    if (m_player)
        m_player->setVideoOutputReady(false);
    disconnect(m_subtitleConnection);
    disconnect(m_disposedConnection);
    disconnect(m_destroyedConnection);
    m_player = player;
    if (player) {
        m_subtitleConnection = connect(player, &MpvPlayer::subtitleTextChanged, this, &VideoSurface::updateSubtitle);
        m_disposedConnection = connect(player, &MpvPlayer::disposedChanged, this, [this] { update(); });
        m_destroyedConnection = connect(player, &QObject::destroyed, this, [this] {
            updateSubtitle();
            update();
            Q_EMIT playerChanged();
        });
    }
    applyFit();
    updateSubtitle();
    update();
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
    QQuickFramebufferObject::componentComplete();
    QQmlEngine* engine = qmlEngine(this);
    if (!engine || m_subtitleItem)
        return;
    QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/Kavro/platform/player/VideoSubtitles.qml")));
    QObject* object = component.create(qmlContext(this));
    m_subtitleItem = qobject_cast<QQuickItem*>(object);
    if (!m_subtitleItem) {
        for (const auto& e : component.errors())
            qWarning().noquote() << e.toString();
        delete object;
        return;
    }
    m_subtitleItem->setParent(this);
    m_subtitleItem->setParentItem(this);
    m_subtitleItem->setObjectName(QStringLiteral("videoSubtitles"));
    m_subtitleItem->setProperty("sizeFactor", m_subtitleScale);
    updateSubtitle();
}

void VideoSurface::updateSubtitle() {
    if (m_subtitleItem)
        m_subtitleItem->setProperty("text", m_player ? m_player->subtitleText() : QString());
}

void VideoSurface::itemChange(ItemChange change, const ItemChangeData& data) {
    QQuickFramebufferObject::itemChange(change, data);
    if (change != ItemSceneChange)
        return;
    disconnect(m_windowConnection);
    if (data.window)
        m_windowConnection =
            connect(data.window, &QWindow::windowStateChanged, this, [this] { Q_EMIT fullScreenChanged(); });
    Q_EMIT fullScreenChanged();
}

bool VideoSurface::isFullScreen() const {
    return window() && window()->windowStates().testFlag(Qt::WindowFullScreen);
}

bool VideoSurface::enterNativeFullScreen() {
    QQuickWindow* w = window();
    if (!w)
        return false;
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
