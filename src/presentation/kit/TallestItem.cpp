/*
 * Keeps each item's last reported height and recomputes the maximum on every change, emitting only
 * when it differs.
 */
#include "TallestItem.h"

#include <algorithm>

namespace kavro {

TallestItem::TallestItem(QObject* parent) : QObject(parent) {}

void TallestItem::report(QObject* item, qreal height) {
    if (!item)
        return;
    // Connects only for an unknown item, so repeated reports do not pile up connections.
    if (!m_heights.contains(item))
        connect(item, &QObject::destroyed, this, [this, item] { forget(item); });
    m_heights.insert(item, height);
    update();
}

void TallestItem::forget(QObject* item) {
    if (m_heights.remove(item))
        update();
}

void TallestItem::update() {
    qreal tallest = 0;
    for (const qreal h : std::as_const(m_heights))
        tallest = std::max(tallest, h);
    if (tallest == m_value)
        return;
    m_value = tallest;
    Q_EMIT valueChanged();
}

}  // namespace kavro
