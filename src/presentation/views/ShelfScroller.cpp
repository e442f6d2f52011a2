/*
 * Moves a row's contentX in answer to arrows, wheel and keyboard focus, and tells which arrows
 * have somewhere to go. scrollBy and reveal go through animateTo, while wheel ends a running
 * animation and sets the position at once through jumpTo. The position is read back from the
 * Flickable by property name, and its change signals drive updateScrollButtons. setFlickable ties
 * this object to a row and first undoes the ties to the previous one. The arithmetic sits in
 * static functions that use nothing but their arguments.
 */
#include "ShelfScroller.h"

#include <QPropertyAnimation>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>

namespace kavro {

ShelfScroller::ShelfScroller(QObject* parent) : QObject(parent) {}

// The animation is a child, deleted only by the base destructor, so it is stopped while this
// object is still whole.
ShelfScroller::~ShelfScroller() { stopAnimation(); }

void ShelfScroller::setFlickable(QQuickItem* flickable) {
    if (m_flickable == flickable)
        return;
    // A running animation still targets the old row, so it ends before the pointer changes.
    stopAnimation();
    for (const auto& c : std::as_const(m_connections))
        disconnect(c);
    m_connections.clear();
    disconnect(m_focusConnection);
    m_flickable = flickable;
    // The row is held as a plain QQuickItem, so the Flickable's own signals are connected by name
    // at run time. updateScrollButtons and stopAnimation must stay declared as slots for this to
    // work.
    if (m_flickable) {
        // The arrows follow the position, and also the extent: a row whose cards all fit offers
        // no arrow, and one that grows or shrinks with the window updates at once.
        for (const char* signal : {SIGNAL(contentXChanged()), SIGNAL(contentWidthChanged()), SIGNAL(widthChanged())})
            m_connections << connect(m_flickable, signal, this, SLOT(updateScrollButtons()));
        // The user's drag takes over from an arrow's animation.
        m_connections << connect(m_flickable, SIGNAL(movementStarted()), this, SLOT(stopAnimation()));
        m_connections << connect(m_flickable, &QQuickItem::windowChanged, this, &ShelfScroller::followWindow);
        // windowChanged reports later changes only; a row that is already in a window needs this
        // first call.
        followWindow();
        updateScrollButtons();
    }
    emit flickableChanged();
}

void ShelfScroller::setMargin(qreal margin) {
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    emit marginChanged();
}

bool ShelfScroller::isAnimating() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

qreal ShelfScroller::offset() const { return m_flickable ? m_flickable->property("contentX").toReal() : 0; }

qreal ShelfScroller::maxOffset() const {
    if (!m_flickable)
        return 0;
    // Content 1000 wide in a view of 400 gives 600, and the right arrow then shows below 590.
    // Content that fits gives 0, which hides both arrows at offset 0.
    return std::max<qreal>(0, m_flickable->property("contentWidth").toReal() - m_flickable->width());
}

void ShelfScroller::updateScrollButtons() {
    const bool left = leftAvailable(offset());
    const bool right = rightAvailable(offset(), maxOffset());
    if (left == m_canScrollLeft && right == m_canScrollRight)
        return;
    m_canScrollLeft = left;
    m_canScrollRight = right;
    emit scrollButtonsChanged();
}

void ShelfScroller::scrollBy(qreal delta) {
    if (!m_flickable)
        return;
    // Successive presses add up from where the previous one was heading.
    const qreal from = isAnimating() ? m_animation->endValue().toReal() : offset();
    // Clamping the end value as well as the movement matters: the next press counts from it, so
    // presses at the end of the row do not pile up.
    animateTo(clampOffset(from + delta, maxOffset()));
}

bool ShelfScroller::wheel(QPointF angleDelta, QPointF pixelDelta, int modifiers) {
    const std::optional<qreal> delta = wheelOffsetDelta(angleDelta, pixelDelta, Qt::KeyboardModifiers(modifiers));
    if (!delta)
        return false;
    if (m_flickable)
        jumpTo(clampOffset(offset() + *delta, maxOffset()));
    // Holds even with no row set or with the row at its end: the answer depends on the event
    // alone.
    return true;
}

void ShelfScroller::reveal(QQuickItem* item) {
    if (!m_flickable || !item)
        return;
    auto* content = m_flickable->property("contentItem").value<QQuickItem*>();
    if (!content)
        return;
    // Measured inside the content, x does not change as the row scrolls and can be compared with
    // contentX.
    const qreal x = item->mapToItem(content, QPointF(0, 0)).x();
    const qreal target = revealOffset(offset(), m_flickable->width(), x, item->width(), m_margin, maxOffset());
    // qFuzzyCompare is relative and unusable against 0, hence the 1 on both sides. An item already
    // in view starts no animation.
    if (!qFuzzyCompare(1 + target, 1 + offset()))
        animateTo(target);
}

void ShelfScroller::followWindow() {
    // Leaves one focus connection at most, so a row moved to another window stops following the
    // old one.
    disconnect(m_focusConnection);
    if (QQuickWindow* window = m_flickable ? m_flickable->window() : nullptr)
        m_focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &ShelfScroller::revealFocusedCard);
}

void ShelfScroller::revealFocusedCard() {
    QQuickItem* focused = m_flickable && m_flickable->window() ? m_flickable->window()->activeFocusItem() : nullptr;
    auto* content = m_flickable ? m_flickable->property("contentItem").value<QQuickItem*>() : nullptr;
    // Focus elsewhere in the window leaves the row alone. This check also ensures that the climb
    // below starts under the content.
    if (!focused || !content || !content->isAncestorOf(focused))
        return;
    // The card holding the focus: the ancestor that is one of the row's cards (content → row → card).
    QQuickItem* card = focused;
    // A button on a card has the row as its grandparent, so the climb goes on; the card has the
    // content as its grandparent, so it stops there.
    while (card->parentItem() && card->parentItem()->parentItem() != content)
        card = card->parentItem();
    reveal(card);
}

void ShelfScroller::animateTo(qreal target) {
    // Created on first use, which is why isAnimating and stopAnimation test the pointer.
    if (!m_animation) {
        m_animation = new QPropertyAnimation(this);
        m_animation->setPropertyName("contentX");
        m_animation->setDuration(kScrollDurationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        connect(m_animation, &QAbstractAnimation::stateChanged, this, &ShelfScroller::animatingChanged);
    }
    // The target of a running animation cannot be changed, so it stops first. Starting again from
    // the current offset keeps the row from jumping when it is redirected midway.
    m_animation->stop();
    m_animation->setTargetObject(m_flickable);
    m_animation->setStartValue(offset());
    m_animation->setEndValue(target);
    m_animation->start();
}

void ShelfScroller::jumpTo(qreal target) {
    // A running animation would overwrite the new position on its next step.
    stopAnimation();
    m_flickable->setProperty("contentX", target);
}

void ShelfScroller::stopAnimation() {
    if (m_animation)
        m_animation->stop();
}

std::optional<qreal> ShelfScroller::wheelOffsetDelta(QPointF angleDelta, QPointF pixelDelta,
                                                     Qt::KeyboardModifiers modifiers) {
    // Trackpads report pixels; wheels report angles.
    const bool pixels = !pixelDelta.isNull();
    const QPointF d = pixels ? pixelDelta : angleDelta / 120.0 * kPixelsPerNotch;
    qreal horizontal = 0;
    // With Shift, an angle of -120 becomes -72 pixels and the result is 72, towards later cards.
    // Without it, equal horizontal and vertical parts count as vertical.
    if (modifiers & Qt::ShiftModifier)
        horizontal = d.y() != 0 ? d.y() : d.x();  // Shift turns the wheel sideways
    else if (std::abs(d.x()) > std::abs(d.y()))
        horizontal = d.x();
    else
        return std::nullopt;  // vertical: the page's
    // Wheel down and swipe left (negative deltas) move on to later cards.
    return -horizontal;
}

qreal ShelfScroller::clampOffset(qreal offset, qreal maxOffset) {
    // std::clamp needs its upper bound to be no less than the lower, which the inner max ensures.
    return std::clamp<qreal>(offset, 0, std::max<qreal>(0, maxOffset));
}

qreal ShelfScroller::revealOffset(qreal offset, qreal viewWidth, qreal itemX, qreal itemWidth, qreal margin,
                                  qreal maxOffset) {
    qreal target = offset;
    // View 400, offset 0, an item 150 wide at 500 and margin 10: its end at 660 passes 400, so the
    // target is 260. The left edge is tested second and so wins when the item and its margins are
    // wider than the view.
    if (itemX + itemWidth + margin > offset + viewWidth)
        target = itemX + itemWidth + margin - viewWidth;
    if (itemX - margin < target)
        target = itemX - margin;
    return clampOffset(target, maxOffset);
}

}  // namespace kavro
