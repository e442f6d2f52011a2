/*
 * Turns an icon name or a picture URL into SVG text and rasterises a recoloured copy of it on each
 * paint. Changes of name or source go through reload(), which replaces the kept bytes; size,
 * colour and stroke width leave those bytes alone and ask for a repaint. A non-empty name wins
 * over the source.
 */
#include "IconItem.h"

#include "core/SetIfChanged.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace kavro {

namespace {

// Empty results are cached too, so a path that failed to open is not tried again while the process
// lives. The cache has no lock, so calls must not overlap on different threads.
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

}  // namespace

IconItem::IconItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    setImplicitSize(m_size, m_size);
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

void IconItem::reload() {
    if (!m_name.isEmpty()) {
        m_svg = iconSvg(m_name);
    } else if (m_source.isValid()) {
        // QFile wants resources as ":/path", so qrc:/a/b.svg becomes :/a/b.svg. For a scheme that
        // is not a local file, toLocalFile() is empty and so is the result.
        const QString path = m_source.scheme() == u"qrc" ? u':' + m_source.path() : m_source.toLocalFile();
        m_svg = readResource(path);
    } else {
        m_svg.clear();
    }
    // Valid means that bytes were found, not that they parse as SVG; paint() checks that for
    // itself.
    setIfChanged(this, m_valid, !m_svg.isEmpty(), &IconItem::validChanged);
    update();
}

void IconItem::paint(QPainter* painter) {
    if (m_svg.isEmpty())
        return;
    QByteArray svg = m_svg;
    // The SVGs paint with currentColor; alpha goes through the painter (SVG has no #AARRGGBB).
    svg.replace("currentColor", m_color.name(QColor::HexRgb).toLatin1());
    // Only strokes written exactly with width 2 are replaced; other widths in the SVG stay.
    if (m_strokeWidth > 0)
        svg.replace("stroke-width=\"2\"", QByteArray("stroke-width=\"") + QByteArray::number(m_strokeWidth) + '"');
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return;
    painter->setOpacity(m_color.alphaF());
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = boundingRect();
    const qreal side = qMin(box.width(), box.height());
    // The icon is drawn in the largest centred square: a 40 x 24 item gets a 24 x 24 square at x =
    // 8, y = 0.
    renderer.render(painter, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side));
}

}  // namespace kavro
