/*
 * Keeps one item's bounds in another item's coordinates current by listening to the items on the
 * path between them. Setting either item, or a reparenting on a watched path, goes through
 * rewatch, which drops the connections, finds the common ancestor, connects again and ends in
 * recompute. A geometry change or a new margin calls recompute directly, which stores and
 * announces just the values that differ.
 */
#include "RelativeRect.h"

namespace kavro {

RelativeRect::RelativeRect(QObject* parent) : QObject(parent) {}

RelativeRect::~RelativeRect() {
    // Done here while the members still exist: the base destructor, which would also disconnect,
    // runs after they are gone.
    for (const auto& c : std::as_const(m_watches))
        disconnect(c);
}

void RelativeRect::setItem(QQuickItem* item) {
    if (m_item == item)
        return;
    m_item = item;
    Q_EMIT itemChanged();
    rewatch();
}

void RelativeRect::setRelativeTo(QQuickItem* item) {
    if (m_relativeTo == item)
        return;
    m_relativeTo = item;
    Q_EMIT relativeToChanged();
    rewatch();
}

void RelativeRect::setMargin(qreal margin) {
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    Q_EMIT marginChanged();
    recompute();
}

QQuickItem* RelativeRect::commonAncestor(QQuickItem* a, QQuickItem* b) {
    if (!a || !b)
        return nullptr;
    // Climbs from a and searches b's whole line at each step, so the first match is the nearest
    // one.
    for (QQuickItem* x = a; x; x = x->parentItem())
        for (QQuickItem* y = b; y; y = y->parentItem())
            if (x == y)
                return x;
    return nullptr;
}

void RelativeRect::watchChain(QQuickItem* from, QQuickItem* stop) {
    const auto changed = [this] { recompute(); };
    // `stop` itself is left out, because its moves carry both items along. A null `stop` means the
    // climb ends at the topmost parent.
    for (QQuickItem* p = from; p && p != stop; p = p->parentItem()) {
        m_watches << connect(p, &QQuickItem::xChanged, this, changed)
                  << connect(p, &QQuickItem::yChanged, this, changed)
                  << connect(p, &QQuickItem::widthChanged, this, changed)
                  << connect(p, &QQuickItem::heightChanged, this, changed)
                  << connect(p, &QQuickItem::scaleChanged, this, changed)
                  << connect(p, &QQuickItem::rotationChanged, this, changed)
                  << connect(p, &QQuickItem::transformOriginChanged, this, changed)
                  << connect(p, &QQuickItem::parentChanged, this, &RelativeRect::rewatch)
                  // A dying ancestor may still be the parent of the next one down: look again later.
                  << connect(p, &QObject::destroyed, this, &RelativeRect::scheduleRewatch);
    }
}

void RelativeRect::scheduleRewatch() {
    // Several ancestors dying together queue a single rewatch; the flag is cleared when it runs.
    if (m_rewatchQueued)
        return;
    m_rewatchQueued = true;
    QMetaObject::invokeMethod(this, &RelativeRect::rewatch, Qt::QueuedConnection);
}

void RelativeRect::rewatch() {
    m_rewatchQueued = false;
    // Without this, each rewatch would add a second set of connections, and one move would
    // recompute several times.
    for (const auto& c : std::as_const(m_watches))
        disconnect(c);
    m_watches.clear();
    QQuickItem* common = commonAncestor(m_item, m_relativeTo);
    // Without a common ancestor, watch both chains to the top: a later reparenting joins them.
    watchChain(m_item, common);
    watchChain(m_relativeTo, common);
    // watchChain stops short of the common ancestor, so relativeTo has no connection yet when it
    // is that ancestor.
    if (m_relativeTo && m_relativeTo == common) {  // its own size still bounds boundedRect
        const auto changed = [this] { recompute(); };
        m_watches << connect(m_relativeTo, &QQuickItem::widthChanged, this, changed)
                  << connect(m_relativeTo, &QQuickItem::heightChanged, this, changed);
    }
    recompute();
}

void RelativeRect::recompute() {
    QRectF rect, bounded;
    if (commonAncestor(m_item, m_relativeTo)) {
        // For a rotated item this is the upright box around it. Example: a rect of 50 x 50 at (10,
        // 10) with margin 20 grows to 90 x 90 at (-10, -10), and a relativeTo of 200 x 200 cuts it
        // to 80 x 80 at (0, 0).
        rect = m_item->mapRectToItem(m_relativeTo, QRectF(0, 0, m_item->width(), m_item->height()));
        const QRectF own(0, 0, m_relativeTo->width(), m_relativeTo->height());
        bounded = rect.adjusted(-m_margin, -m_margin, m_margin, m_margin).intersected(own);
    }
    if (rect != m_rect) {
        m_rect = rect;
        Q_EMIT rectChanged();
    }
    if (bounded != m_boundedRect) {
        m_boundedRect = bounded;
        Q_EMIT boundedRectChanged();
    }
}

}  // namespace kavro
