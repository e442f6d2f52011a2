/*
 * Draws the piece of a shared texture that lies under the item, clipped to a rounded rectangle.
 * Setters and geometry signals on the GUI thread only call update(); updatePaintNode then builds
 * the strip and its texture coordinates during scene graph synchronisation. Before a frame is
 * rendered, the node's preprocess fetches the provider's current texture again, since it may have
 * changed after that.
 */
#include "GlassFill.h"

#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <cmath>

namespace kavro {

namespace {

// Geometry and material are members, and the node's ownership flags stay unset, so the scene graph
// doesn't delete them separately. The vertex count starts at zero, leaving nothing to draw until
// updatePaintNode allocates.
class GlassFillNode : public QSGGeometryNode {
public:
    GlassFillNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0) {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
        setGeometry(&m_geometry);
        m_material.setFiltering(QSGTexture::Linear);
        m_material.setHorizontalWrapMode(QSGTexture::ClampToEdge);
        m_material.setVerticalWrapMode(QSGTexture::ClampToEdge);
        setMaterial(&m_material);
        // A layer's texture is rendered when a user of it asks, before the frame is drawn.
        setFlag(UsePreprocess);
    }

    void setProvider(QSGTextureProvider* provider) { m_provider = provider; }

    void preprocess() override {
        QSGTexture* texture = m_provider ? m_provider->texture() : nullptr;
        if (texture != m_material.texture()) {
            m_material.setTexture(texture);
            markDirty(DirtyMaterial);
        }
        // With no texture left to sample, the vertices are dropped so that the material isn't
        // drawn without one.
        if (!texture && m_geometry.vertexCount() > 0) {
            m_geometry.allocate(0);
            markDirty(DirtyGeometry);
        }
        if (auto* dynamic = qobject_cast<QSGDynamicTexture*>(texture))
            dynamic->updateTexture();
    }

    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;

private:
    // Guarded, because the provider can be destroyed while this node still exists; preprocess then
    // sees null.
    QPointer<QSGTextureProvider> m_provider;
};

// The outline of a rounded rectangle as the rows of a triangle strip, left and right point of
// each row in turn, top to bottom; `segments` steps per quarter circle.
QList<QPointF> roundedRectStrip(QSizeF size, qreal radius, int segments) {
    const qreal w = size.width(), h = size.height();
    // Limiting the radius to half the shorter side keeps the top and bottom corners from
    // overlapping.
    const qreal r = std::clamp(radius, 0.0, std::min(w, h) / 2);
    QList<QPointF> points;
    const auto row = [&](qreal y, qreal inset) { points << QPointF(inset, y) << QPointF(w - inset, y); };
    if (r <= 0) {
        row(0, 0);
        row(h, 0);
        return points;
    }
    // Top corners from the top edge down to where the straight sides begin, then the bottom
    // corners the other way.
    for (int k = 0; k <= segments; ++k) {
        // The angle runs from 90° at k = 0 (y = 0, inset r) to 0° at the last step (y = r, inset
        // 0). The next loop mirrors this from h - r to h, so both together give 4 × (segments + 1)
        // points.
        const qreal a = M_PI_2 * (1.0 - qreal(k) / segments);
        row(r * (1 - std::sin(a)), r * (1 - std::cos(a)));
    }
    for (int k = segments; k >= 0; --k) {
        const qreal a = M_PI_2 * (1.0 - qreal(k) / segments);
        row(h - r * (1 - std::sin(a)), r * (1 - std::cos(a)));
    }
    return points;
}

}  // namespace

GlassFill::GlassFill(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    m_where.setItem(this);
    connect(&m_where, &RelativeRect::rectChanged, this, &QQuickItem::update);
}

void GlassFill::setSource(QQuickItem* source) {
    if (m_source == source)
        return;
    disconnect(m_sourceGone);
    m_source = source;
    // The guarded pointer is already null when destroyed is emitted, so the repaint finds no
    // source and removes the node.
    if (source)
        m_sourceGone = connect(source, &QObject::destroyed, this, &QQuickItem::update);
    Q_EMIT sourceChanged();
    update();
}

void GlassFill::setSourceArea(QQuickItem* area) {
    if (m_sourceArea == area)
        return;
    // Without this, the previous area would go on triggering repaints when it is resized.
    disconnect(m_areaWidth);
    disconnect(m_areaHeight);
    m_sourceArea = area;
    if (area) {
        m_areaWidth = connect(area, &QQuickItem::widthChanged, this, &QQuickItem::update);
        m_areaHeight = connect(area, &QQuickItem::heightChanged, this, &QQuickItem::update);
    }
    m_where.setRelativeTo(area);
    Q_EMIT sourceAreaChanged();
    update();
}

void GlassFill::setRadius(qreal radius) {
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

// Runs on the render thread while the GUI thread is blocked, which is why the item's members can
// be read here without locks.
QSGNode* GlassFill::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    auto* node = static_cast<GlassFillNode*>(old);
    QSGTextureProvider* provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    QSGTexture* texture = provider ? provider->texture() : nullptr;
    const QRectF where = m_where.rect();
    const QSizeF area = m_sourceArea ? m_sourceArea->size() : QSizeF();
    // The connection is made at each paint, so it must be unique or calls would pile up; it is
    // queued because update() has to run on the item's own thread.
    if (provider)
        // Runs on the render thread; the provider lives there. A new texture (a resized layer)
        // needs a new node state.
        connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    // Returning null doesn't free the old node, so it is deleted here. The size checks also
    // protect the divisions below.
    if (!texture || where.isEmpty() || area.isEmpty() || width() <= 0 || height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node)
        node = new GlassFillNode;
    node->setProvider(provider);
    node->m_material.setTexture(texture);

    // About one step per 3 units of radius: 16 gives 6 steps and 28 points. Radius 0 still gets 1,
    // since the step count is a divisor.
    const int segments = std::clamp(int(std::ceil(m_radius / 3)), 1, 12);
    const QList<QPointF> points = roundedRectStrip(size(), m_radius, segments);
    QSGGeometry& g = node->m_geometry;
    if (g.vertexCount() != points.size())
        g.allocate(points.size());
    // The texture may occupy only part of a larger atlas, so coordinates are mapped into this
    // sub-rectangle last.
    const QRectF sub = texture->normalizedTextureSubRect();
    // Texture fraction per item unit. An unscaled item 100 wide at x = 50 in an area 400 wide
    // covers u from 0.125 to 0.375.
    const qreal sx = where.width() / width() / area.width(), sy = where.height() / height() / area.height();
    auto* v = g.vertexDataAsTexturedPoint2D();
    for (const QPointF& p : points) {
        const qreal u = (where.x() / area.width()) + p.x() * sx;
        const qreal t = (where.y() / area.height()) + p.y() * sy;
        (v++)->set(float(p.x()), float(p.y()), float(sub.x() + u * sub.width()), float(sub.y() + t * sub.height()));
    }
    // The vertices were written in place, which the renderer can't notice without these flags.
    node->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}

}  // namespace kavro
