#pragma once

#include "RelativeRect.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace kavro {

// Fills a rounded rectangle with the part of a texture that lies under it: `source` is a
// texture provider (a layered item, a ShaderEffectSource) whose texture covers `sourceArea`,
// and this item shows what of it is at its own place. Many fills can share one source: each is
// a single textured polygon, with no render pass of its own, and fills over the same source
// are drawn in one batch. GlassBackdrop makes such a source; GlassPanel puts one of these
// under its tint.
class GlassFill : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QQuickItem* sourceArea READ sourceArea WRITE setSourceArea NOTIFY sourceAreaChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit GlassFill(QQuickItem* parent = nullptr);

    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);
    QQuickItem* sourceArea() const { return m_sourceArea; }
    void setSourceArea(QQuickItem* area);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

Q_SIGNALS:
    void sourceChanged();
    void sourceAreaChanged();
    void radiusChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
    QPointer<QQuickItem> m_source;
    QPointer<QQuickItem> m_sourceArea;
    QMetaObject::Connection m_areaWidth, m_areaHeight, m_sourceGone;
    qreal m_radius = 0;
    RelativeRect m_where;
};

}  // namespace kavro
