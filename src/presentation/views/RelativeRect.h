#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRectF>

namespace kavro {

// The bounds of `item` in the coordinates of `relativeTo`, kept current as either item or any
// ancestor up to their common ancestor moves, resizes, scales or is reparented. A binding on
// mapToItem() cannot do this: it only re-runs when a property it reads changes.
//
// Only the two chains below the common ancestor are watched, so two items that move together
// (a badge and the poster under it, inside one scrolling card) cause no work while scrolling.
// `rect` is empty while the two have no common ancestor. `boundedRect` is `rect` grown by
// `margin` on every side and cut to relativeTo's own bounds (what of relativeTo lies around item).
class RelativeRect : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* item READ item WRITE setItem NOTIFY itemChanged)
    Q_PROPERTY(QQuickItem* relativeTo READ relativeTo WRITE setRelativeTo NOTIFY relativeToChanged)
    Q_PROPERTY(QRectF rect READ rect NOTIFY rectChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(QRectF boundedRect READ boundedRect NOTIFY boundedRectChanged)
public:
    explicit RelativeRect(QObject* parent = nullptr);
    ~RelativeRect() override;

    QQuickItem* item() const { return m_item; }
    void setItem(QQuickItem* item);
    QQuickItem* relativeTo() const { return m_relativeTo; }
    void setRelativeTo(QQuickItem* item);
    QRectF rect() const { return m_rect; }
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    QRectF boundedRect() const { return m_boundedRect; }

    // The nearest item both are inside (either of them counts), or null.
    static QQuickItem* commonAncestor(QQuickItem* a, QQuickItem* b);

Q_SIGNALS:
    void itemChanged();
    void relativeToChanged();
    void rectChanged();
    void marginChanged();
    void boundedRectChanged();

private:
    void rewatch();
    void scheduleRewatch();
    void recompute();
    void watchChain(QQuickItem* from, QQuickItem* stop);

    QPointer<QQuickItem> m_item;
    QPointer<QQuickItem> m_relativeTo;
    QRectF m_rect;
    QRectF m_boundedRect;
    qreal m_margin = 0;
    QList<QMetaObject::Connection> m_watches;
    bool m_rewatchQueued = false;
};

}  // namespace kavro
