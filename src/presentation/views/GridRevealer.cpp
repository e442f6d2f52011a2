/*
 * Keeps the focused item of a scrolling view visible by animating the view's contentY. setView and
 * followWindow build a chain of connections: the view reports its window, and the window reports
 * its focus item to revealFocused. That filters out focus changes that don't concern the view and
 * hands the rest to reveal, which finds the cell, computes the target and runs one reused
 * animation.
 */
#include "GridRevealer.h"

#include "ShelfScroller.h"

#include <QPropertyAnimation>
#include <QQuickWindow>

#include <algorithm>

namespace kavro {

GridRevealer::GridRevealer(QObject* parent) : QObject(parent) {}

GridRevealer::~GridRevealer() = default;

void GridRevealer::setView(QQuickItem* view) {
    if (m_view == view)
        return;
    disconnect(m_windowConnection);
    m_view = view;
    if (m_view) {
        m_windowConnection = connect(m_view, &QQuickItem::windowChanged, this, &GridRevealer::followWindow);
        // windowChanged only reports later changes, so a view that already sits in a window is
        // hooked up here.
        followWindow();
    }
    Q_EMIT viewChanged();
}

void GridRevealer::setMargin(qreal margin) {
    if (qFuzzyCompare(m_margin, margin))
        return;
    m_margin = margin;
    Q_EMIT marginChanged();
}

qreal GridRevealer::revealedContentY(qreal contentY, qreal viewHeight, qreal itemY, qreal itemHeight, qreal margin,
                                     qreal first, qreal last) {
    // revealOffset works on offsets that start at 0, so first is subtracted going in and added
    // back to the result. With first = -120 and last = 320, a contentY of -120 goes in as 0 and
    // the largest offset is 440.
    const qreal most = std::max<qreal>(0, last - first);
    return first + ShelfScroller::revealOffset(contentY - first, viewHeight, itemY - first, itemHeight, margin, most);
}

void GridRevealer::reveal(QQuickItem* item) {
    auto* content = m_view ? m_view->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content || !item)
        return;
    // The focused item's ancestor that sits directly in the view's content: its cell.
    while (item && item->parentItem() != content)
        item = item->parentItem();
    // The climb ran out of parents, so the item is not inside this view's content.
    if (!item)
        return;
    const qreal contentY = m_view->property("contentY").toReal();
    const qreal originY = m_view->property("originY").toReal();
    const qreal first = originY - m_view->property("topMargin").toReal();
    // Content shorter than the view would put last before first. With originY 0, no margins,
    // contentHeight 300 and height 600 it would be -300; the max makes it 0, so there is nowhere
    // to scroll.
    const qreal last = std::max(first, originY + m_view->property("contentHeight").toReal() +
                                           m_view->property("bottomMargin").toReal() - m_view->height());
    const qreal target = revealedContentY(contentY, m_view->height(), item->y(), item->height(), m_margin, first, last);
    if (std::abs(target - contentY) < 0.5)
        return;
    if (!m_animation) {
        m_animation = new QPropertyAnimation(this);
        m_animation->setPropertyName("contentY");
        m_animation->setDuration(kDurationMs);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
    }
    // QPropertyAnimation does not accept a new target while it runs. Starting again from the
    // contentY read above lets a second reveal carry on from where the first one had got to.
    m_animation->stop();
    m_animation->setTargetObject(m_view);
    m_animation->setStartValue(contentY);
    m_animation->setEndValue(target);
    m_animation->start();
}

void GridRevealer::followWindow() {
    // Dropped first, so that a view moved to another window no longer reacts to focus in the old
    // one.
    disconnect(m_focusConnection);
    if (QQuickWindow* window = m_view ? m_view->window() : nullptr)
        m_focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &GridRevealer::revealFocused);
}

void GridRevealer::revealFocused() {
    QQuickItem* focused = m_view && m_view->window() ? m_view->window()->activeFocusItem() : nullptr;
    auto* content = m_view ? m_view->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!focused || !content || !content->isAncestorOf(focused) || m_view->property("moving").toBool())
        return;
    reveal(focused);
}

}  // namespace kavro
