/*
 * Draws an SVG as a tinted texture sized in device pixels. On the GUI thread the setters store
 * what was asked for, and reload turns a name or source into SVG bytes and an id. On the render
 * thread updatePaintNode builds a key from that id and the look, and only when the key changes
 * does it fetch an image and a texture for the node. File bytes and images are cached by value,
 * while textures are held weakly and live as long as some node shows them.
 */
#include "IconItem.h"

#include "core/SetIfChanged.h"

#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <QSvgRenderer>

#include <atomic>
#include <cmath>
#include <memory>

namespace kavro {

namespace {

// A file that can't be opened is remembered as empty bytes, so it is not tried again. The cache
// has no lock, unlike the one in renderedIcon, so calls must stay on one thread.
QByteArray readResource(const QString& path) {
    static QHash<QString, QByteArray> cache;
    if (auto it = cache.constFind(path); it != cache.constEnd())
        return *it;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    cache.insert(path, bytes);
    return bytes;
}

// Everything that changes the pixels must be part of this key, since images and textures are
// looked up by it alone. A white "star" at 48 pixels with its own stroke gives
// "star|48|ffffffff|0".
QString lookKey(const QString& id, int side, const QColor& color, qreal strokeWidth) {
    return id + u'|' + QString::number(side) + u'|' + QString::number(color.rgba(), 16) + u'|' + QString::number(strokeWidth);
}

// Icons repeat (every card's star, every placeholder's film): each look is drawn from its SVG
// once, then copied. Asked for on the render thread (one per window).
QImage renderedIcon(const QString& key, const QByteArray& svg, int side, const QColor& color, qreal strokeWidth) {
    static QMutex mutex;
    static QHash<QString, QImage> cache;
    {
        QMutexLocker lock(&mutex);
        if (auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
    }
    // The lock is not held while drawing, so one window does not wait for another's icon. Two
    // threads may then draw the same look, and the later insert replaces an equal picture.
    QByteArray text = svg;
    // The SVGs paint with currentColor; alpha goes through the painter (SVG has no #AARRGGBB).
    text.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    // Only strokes written exactly as stroke-width="2" change; other widths in the SVG stay as
    // they are.
    if (strokeWidth > 0)
        text.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + QByteArray::number(strokeWidth) + '"');
    QSvgRenderer renderer(text);
    if (!renderer.isValid())
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setOpacity(color.alphaF());
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, side, side));
    painter.end();
    QMutexLocker lock(&mutex);
    if (cache.size() >= 512)  // looks in use are few; a runaway set of sizes starts over
        cache.clear();
    cache.insert(key, image);
    return image;
}

// One texture per look and window, shared by every icon drawn with it: a grid's placeholders
// and its cards' stars would otherwise each upload the same pixels and hold their own copy.
// Render thread; the lock is for a second window's render thread.
QMutex s_texturesMutex;
// The window is part of the key because a texture belongs to one window's scene graph. The weak
// pointers let a texture go with the last node that shows it.
QHash<QPair<const QQuickWindow*, QString>, std::weak_ptr<QSGTexture>> s_textures;
std::atomic<int> s_liveTextures{0};

std::shared_ptr<QSGTexture> sharedTexture(QQuickWindow* window, const QString& key, const QImage& image) {
    QMutexLocker lock(&s_texturesMutex);
    std::weak_ptr<QSGTexture>& slot = s_textures[{window, key}];
    if (auto texture = slot.lock())
        return texture;
    ++s_liveTextures;
    std::shared_ptr<QSGTexture> texture(window->createTextureFromImage(image, QQuickWindow::TextureCanUseAtlas),
                                        [](QSGTexture* t) {
                                            delete t;
                                            --s_liveTextures;
                                        });
    slot = texture;
    // Must come after the slot is filled: an empty weak_ptr counts as expired, so the new entry
    // would be removed too. Here the local shared_ptr keeps it alive.
    if (s_textures.size() > 256)
        s_textures.removeIf([](const auto& entry) { return entry.value().expired(); });
    return texture;
}

// Keeps its icon's texture for as long as it draws it.
class IconNode final : public QSGSimpleTextureNode {
public:
    // The shared_ptr frees the texture; a node that owned it as well would delete it under the
    // other icons.
    IconNode() { setOwnsTexture(false); }
    void show(std::shared_ptr<QSGTexture> texture) {
        // The node is pointed at the new texture before the assignment below releases the old one,
        // which may be its last reference.
        setTexture(texture.get());
        m_texture = std::move(texture);
    }

private:
    std::shared_ptr<QSGTexture> m_texture;
};

}  // namespace

int IconItem::sharedTextureCount() { return s_liveTextures.load(); }

IconItem::IconItem(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setImplicitSize(m_size, m_size);
}

void IconItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone needs no repaint, since updatePaintNode works from boundingRect, which is in
    // the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QByteArray IconItem::iconSvg(const QString& name) {
    if (name.isEmpty())
        return {};
    return readResource(QStringLiteral(":/Kavro/icons/") + name + QStringLiteral(".svg"));
}

void IconItem::setName(const QString& name) {
    if (setIfChanged(this, m_name, name, &IconItem::nameChanged))
        reload();
}

void IconItem::setSource(const QUrl& source) {
    if (setIfChanged(this, m_source, source, &IconItem::sourceChanged))
        reload();
}

void IconItem::setSize(qreal size) {
    if (!setIfChanged(this, m_size, size, &IconItem::sizeChanged, fuzzySame))
        return;
    // This only sets the implicit size. The picture is drawn to the item's actual width and
    // height, so an explicit size wins.
    setImplicitSize(size, size);
    update();
}

void IconItem::setColor(const QColor& color) {
    if (setIfChanged(this, m_color, color, &IconItem::colorChanged))
        update();
}

void IconItem::setStrokeWidth(qreal width) {
    if (setIfChanged(this, m_strokeWidth, width, &IconItem::strokeWidthChanged, fuzzySame))
        update();
}

// The name wins when both name and source are set.
void IconItem::reload() {
    if (!m_name.isEmpty()) {
        m_svg = iconSvg(m_name);
        m_svgId = m_name;
    } else if (m_source.isValid()) {
        // QFile reads resources by a path starting with a colon, so qrc:/pics/a.svg becomes
        // :/pics/a.svg.
        const QString path = m_source.scheme() == u"qrc" ? u':' + m_source.path() : m_source.toLocalFile();
        m_svg = readResource(path);
        m_svgId = u'/' + path;
    } else {
        m_svg.clear();
        m_svgId.clear();
    }
    // Valid means that bytes were found; whether they parse as SVG only shows in renderedIcon.
    setIfChanged(this, m_valid, !m_svg.isEmpty(), &IconItem::validChanged);
    update();
}

void IconItem::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickItem::itemChange(change, value);
    // The same side covers another number of pixels at a new ratio: 24 is 24 pixels at 1 and 48 at
    // 2, which is another look.
    if (change == ItemDevicePixelRatioHasChanged)
        update();
}

QSGNode* IconItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<IconNode*>(old);
    const QRectF box = boundingRect();
    const qreal side = qMin(box.width(), box.height());
    const qreal scale = window() ? window()->effectiveDevicePixelRatio() : 1;
    const int pixels = int(std::lround(side * scale));
    if (m_svg.isEmpty() || pixels <= 0 || !window()) {
        // The scene graph leaves the old node to this method, so it is deleted before returning
        // null.
        delete node;
        return nullptr;
    }
    if (!node) {
        node = new IconNode;
        node->setFiltering(QSGTexture::Linear);
        // A new node has no texture yet. With a key left from an earlier node, the comparison
        // below could match and skip show.
        m_drawnKey.clear();
    }
    const QString key = lookKey(m_svgId, pixels, m_color, m_strokeWidth);
    if (key != m_drawnKey) {
        const QImage image = renderedIcon(key, m_svg, pixels, m_color, m_strokeWidth);
        if (image.isNull()) {
            delete node;
            return nullptr;
        }
        node->show(sharedTexture(window(), key, image));
        m_drawnKey = key;
    }
    // At whole device pixels, so the picture is as sharp as drawing the SVG there.
    const QPointF topLeft(std::round((box.center().x() - side / 2) * scale) / scale,
                          std::round((box.center().y() - side / 2) * scale) / scale);
    // The rectangle is sized from the rounded pixel count, not from side, so that image pixels
    // match device pixels one to one. A side of 25 at scale 1.5 gives 38 pixels and a rectangle
    // about 25.33 wide.
    node->setRect(QRectF(topLeft, QSizeF(pixels / scale, pixels / scale)));
    return node;
}

}  // namespace kavro
