#include "NetworkImageState.h"

#include "NetworkImageProvider.h"
#include "core/SetIfChanged.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantAnimation>

#include <cmath>
#include <memory>
#include <optional>

namespace kavro {

namespace {

ImageLayer pictureLayer(const QByteArray& bytes, QSize drawn) {
    ImageLayer layer;
    layer.kind = QStringLiteral("img");
    layer.token = NetworkImageProvider::registerBytes(bytes);
    layer.source = QUrl(QStringLiteral("image://%1/%2")
                            .arg(QLatin1String(NetworkImageProvider::kProviderId),
                                 NetworkImageProvider::imageId(layer.token, drawn)));
    return layer;
}

QEasingCurve bezier(QPointF c1, QPointF c2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(c1, c2, QPointF(1, 1));
    return curve;
}

// CSS's ease-out and ease-in.
const QEasingCurve& easeOut() {
    static const QEasingCurve curve = bezier({0, 0}, {0.58, 1});
    return curve;
}
const QEasingCurve& easeIn() {
    static const QEasingCurve curve = bezier({0.42, 0}, {1, 1});
    return curve;
}

}  // namespace

NetworkImageState::NetworkImageState(QObject* parent) : QObject(parent) {
    m_clearTimer.setSingleShot(true);
    connect(&m_clearTimer, &QTimer::timeout, this, &NetworkImageState::clearBackLayer);
    m_diskGrace.setSingleShot(true);
    m_diskGrace.setInterval(kDiskGraceMs);
    connect(&m_diskGrace, &QTimer::timeout, this, &NetworkImageState::updateContent);
}

NetworkImageState::~NetworkImageState() {
    stopWaiting();
    cancelPending();
    for (auto& layer : m_layers)
        NetworkImageProvider::releaseBytes(layer.token);
}

void NetworkImageState::classBegin() {}

void NetworkImageState::componentComplete() {
    m_complete = true;
    if (auto* view = qobject_cast<QQuickItem*>(parent())) {
        connect(view, &QQuickItem::widthChanged, this, &NetworkImageState::viewResized);
        connect(view, &QQuickItem::heightChanged, this, &NetworkImageState::viewResized);
    }
    NetworkImageProvider::ensureInstalled(qmlEngine(this));
    fetch();
}

void NetworkImageState::setUrl(const QString& url) {
    if (setIfChanged(this, m_url, url, &NetworkImageState::urlChanged) && m_complete)
        fetch();
}

void NetworkImageState::setMemCacheWidth(int width) {
    setIfChanged(this, m_memCacheWidth, width, &NetworkImageState::memCacheSizeChanged);
}

void NetworkImageState::setMemCacheHeight(int height) {
    setIfChanged(this, m_memCacheHeight, height, &NetworkImageState::memCacheSizeChanged);
}

void NetworkImageState::setAlignment(int alignment) {
    setIfChanged(this, m_alignment, alignment, &NetworkImageState::alignmentChanged);
}

void NetworkImageState::setFadeDuration(int ms) {
    setIfChanged(this, m_fadeDuration, ms, &NetworkImageState::fadeDurationChanged);
}

ImageLoaderService* NetworkImageState::loader() const {
    return m_loader ? m_loader.data() : ImageLoaderService::instance();
}

void NetworkImageState::setLoader(ImageLoaderService* loader) {
    setIfChanged(this, m_loader, loader, &NetworkImageState::loaderChanged);
}

void NetworkImageState::setHeld(bool held) {
    if (!setIfChanged(this, m_held, held, &NetworkImageState::heldChanged))
        return;
    if (held) {
        // A request still with the loader steps back behind the views in sight (a view made
        // before its page was laid out asked at once). A download already running goes on and
        // leaves the picture in memory for when this asks again.
        if (m_cancel) {
            ++m_generation;
            cancelPending();
            waitForLoader();
        }
        return;
    }
    if (m_waiting) {
        stopWaiting();
        request();
    }
}

void NetworkImageState::waitForLoader() {
    stopWaiting();
    m_waiting = true;
    ImageLoaderService* loader = this->loader();
    const auto release = [this] {
        if (!m_waiting)
            return;
        stopWaiting();
        request();
    };
    m_loaderIdle = connect(loader, &ImageLoaderService::idle, this, release, Qt::SingleShotConnection);
    // Idle already: asked for once the views being made with this one have asked for theirs.
    if (loader->isIdle())
        QTimer::singleShot(0, this, [this, loader, release, generation = m_generation] {
            if (generation == m_generation && loader == this->loader() && loader->isIdle())
                release();
        });
}

void NetworkImageState::stopWaiting() {
    m_waiting = false;
    disconnect(m_loaderIdle);
}

// Without a left, right or centre flag, as with Qt::AlignJustify or 0, the picture is centred.
int NetworkImageState::horizontalAlignment() const {
    const int h = m_alignment & Qt::AlignHorizontal_Mask;
    if (h & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter))
        return h & (Qt::AlignLeft | Qt::AlignRight | Qt::AlignHCenter);
    return Qt::AlignHCenter;
}

int NetworkImageState::verticalAlignment() const {
    const int v = m_alignment & Qt::AlignVertical_Mask;
    if (v & (Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter))
        return v & (Qt::AlignTop | Qt::AlignBottom | Qt::AlignVCenter);
    return Qt::AlignVCenter;
}

void NetworkImageState::cancelPending() {
    // The action is moved out before it runs, so m_cancel is already empty if the call leads back
    // here.
    if (auto cancel = std::exchange(m_cancel, {}))
        cancel();
}

void NetworkImageState::fetch() {
    cancelPending();
    stopWaiting();
    m_diskGrace.stop();
    ++m_generation;
    m_bytes.clear();
    m_decodeFailed = false;
    if (m_url.isEmpty()) {
        m_isLoading = false;
        updateContent();
        return;
    }
    if (QByteArray bytes = loader()->getFromMemory(m_url); !bytes.isEmpty()) {
        applyResult(bytes, true);
        return;
    }
    if (m_held) {
        m_isLoading = true;
        waitForLoader();
        updateContent();
        return;
    }
    request();
}

void NetworkImageState::request() {
    const quint64 generation = m_generation;
    ImageLoaderService* loader = this->loader();

    // A picture found on disk arrives before loadImage returns: it is treated like a memory
    // hit (shown at once, no placeholder in between).
    struct CallState {
        bool inCall = true;
        std::optional<QByteArray> immediate;
    };
    const auto call = std::make_shared<CallState>();
    QCoro::connect(loader->loadImage(m_url,
                                     [this, generation](ImageLoaderService::CancelAction cancel) {
                                         if (generation == m_generation)
                                             m_cancel = std::move(cancel);
                                     }),
                   this, [this, generation, call](QByteArray bytes) {
                       if (generation != m_generation)
                           return;
                       m_cancel = {};
                       if (call->inCall) {
                           call->immediate = std::move(bytes);
                       } else {
                           // Decoded off the interface thread too; a first content shows
                           // without a fade, and within the grace it had no placeholder.
                           m_diskGrace.stop();
                           applyResult(bytes, false);
                       }
                   });
    call->inCall = false;
    if (call->immediate) {
        applyResult(*call->immediate, true);
        return;
    }
    m_isLoading = true;
    if (!m_cancel) {
        // No download to wait for: the picture is being read from disk, which takes a moment.
        // The placeholder comes only if the read is slow, so a cached picture never flashes it.
        m_diskGrace.start();
        Q_EMIT contentChanged();
        return;
    }
    updateContent();
}

void NetworkImageState::applyResult(const QByteArray& bytes, bool synchronous) {
    m_bytes = bytes.isEmpty() ? QByteArray() : bytes;
    setIfChanged(this, m_bytesSynchronous, synchronous, &NetworkImageState::synchronousDecodeChanged);
    m_isLoading = false;
    updateContent();
}

void NetworkImageState::pictureFailed(const QUrl& source) {
    // Each registration has its own token and so its own source, which lets a late failure report
    // for a replaced picture be recognised and ignored.
    const ImageLayer& front = m_layers[m_front];
    if (front.kind != u"img" || front.source != source || m_decodeFailed)
        return;
    m_decodeFailed = true;
    updateContent();
}

void NetworkImageState::updateContent() {
    QString kind;
    if (!m_bytes.isEmpty() && !m_decodeFailed)
        kind = QStringLiteral("img");
    else if (m_isLoading)
        kind = QStringLiteral("loading");
    else
        kind = QStringLiteral("err");
    const QString key = m_url + u'_' + kind;
    if (m_hasContent && key == m_contentKey)
        return;

    ImageLayer layer;
    layer.kind = kind;
    if (kind == u"img") {
        m_decodedFor = drawnSize();
        layer = pictureLayer(m_bytes, m_decodedFor);
    }

    m_contentKey = key;
    if (!m_hasContent || !viewSeen()) {
        // The first content is shown as it is, without a fade; so is any content of a view
        // nobody can see (a card made ahead, below the grid's edge): a fade there would only
        // redraw the window for nothing.
        m_hasContent = true;
        setLayer(m_front, layer);
    } else {
        m_front = 1 - m_front;
        setLayer(m_front, layer);
        startFade();
        m_clearTimer.start(std::max(0, m_fadeDuration));
    }
    Q_EMIT layersChanged();
    Q_EMIT contentChanged();
}

QSize NetworkImageState::drawnSize() const {
    auto* view = qobject_cast<QQuickItem*>(parent());
    if (!view || view->width() <= 0 || view->height() <= 0)
        return {};
    const qreal dpr = view->window() ? view->window()->effectiveDevicePixelRatio() : qApp->devicePixelRatio();
    return QSize(int(std::ceil(view->width() * dpr)), int(std::ceil(view->height() * dpr)));
}

// Whether any of the view is inside its window and inside every clipping item around it.
bool NetworkImageState::viewSeen() const {
    auto* view = qobject_cast<QQuickItem*>(parent());
    QQuickWindow* window = view ? view->window() : nullptr;
    if (!window || !view->isVisible())
        return false;
    QRectF seen = view->mapRectToScene(QRectF(0, 0, view->width(), view->height()))
                      .intersected(QRectF(0, 0, window->width(), window->height()));
    for (QQuickItem* item = view->parentItem(); item && !seen.isEmpty(); item = item->parentItem()) {
        if (item->clip())
            seen = seen.intersected(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
    }
    return !seen.isEmpty();
}

// A view that grew well past the size its picture was decoded for (a wider window) decodes it
// again from the bytes at hand, in place: same content, no fade. Shrinking keeps the picture.
void NetworkImageState::viewResized() {
    if (m_layers[m_front].kind != u"img" || m_decodedFor.isEmpty() || m_bytes.isEmpty())
        return;
    const QSize now = drawnSize();
    if (now.width() <= m_decodedFor.width() * 1.1 && now.height() <= m_decodedFor.height() * 1.1)
        return;
    m_decodedFor = now;
    setIfChanged(this, m_bytesSynchronous, true, &NetworkImageState::synchronousDecodeChanged);
    setLayer(m_front, pictureLayer(m_bytes, now));
    Q_EMIT layersChanged();
}

void NetworkImageState::setLayer(int index, ImageLayer layer) {
    // Releasing first keeps the overwritten layer's bytes from staying in the table; an empty
    // token is ignored.
    NetworkImageProvider::releaseBytes(m_layers[index].token);
    m_layers[index] = std::move(layer);
}

void NetworkImageState::startFade() {
    m_fadeFrom[0] = m_opacity[0];
    m_fadeFrom[1] = m_opacity[1];
    if (m_fadeDuration <= 0) {
        if (m_fade)
            m_fade->stop();
        fadeTo(1);
        return;
    }
    if (!m_fade) {
        m_fade = std::make_unique<QVariantAnimation>();
        m_fade->setStartValue(0.0);
        m_fade->setEndValue(1.0);
        connect(m_fade.get(), &QVariantAnimation::valueChanged, this,
                [this](const QVariant& progress) { fadeTo(progress.toReal()); });
    }
    m_fade->stop();
    m_fade->setDuration(m_fadeDuration);
    m_fade->start();
}

void NetworkImageState::fadeTo(qreal progress) {
    const int back = 1 - m_front;
    const qreal front = m_fadeFrom[m_front] + (1 - m_fadeFrom[m_front]) * easeOut().valueForProgress(progress);
    const qreal behind = m_fadeFrom[back] * (1 - easeIn().valueForProgress(progress));
    if (front == m_opacity[m_front] && behind == m_opacity[back])
        return;
    m_opacity[m_front] = front;
    m_opacity[back] = behind;
    Q_EMIT opacitiesChanged();
}

// Runs when the fade time is over; an already empty back layer needs no signal.
void NetworkImageState::clearBackLayer() {
    const int back = 1 - m_front;
    if (m_layers[back].kind.isEmpty())
        return;
    setLayer(back, {});
    Q_EMIT layersChanged();
}

}  // namespace kavro
