#pragma once

#include <QPointF>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

#include <optional>

class QPropertyAnimation;

namespace kavro {

// The scrolling rules of a shelf's row, over its Flickable (`flickable`, content from x 0):
//   - the arrows: canScrollLeft / canScrollRight, with 10 pixels of slack at either end;
//   - scrollBy(delta): an arrow's step, animated over 350 ms (ease-out cubic), clamped;
//   - wheel(...): a horizontal wheel (or Shift + wheel) jumps the row, clamped; a vertical one
//     is left to the page the shelf sits in (returns false, the event travels on);
//   - reveal(item): brings an item of the row fully into view; a card (or a control on it) that
//     takes the keyboard focus is revealed by itself.
// A drag on the row stops an arrow's animation and takes over.
class ShelfScroller : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* flickable READ flickable WRITE setFlickable NOTIFY flickableChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
    Q_PROPERTY(bool canScrollLeft READ canScrollLeft NOTIFY scrollButtonsChanged)
    Q_PROPERTY(bool canScrollRight READ canScrollRight NOTIFY scrollButtonsChanged)
    Q_PROPERTY(bool animating READ isAnimating NOTIFY animatingChanged)
public:
    static constexpr int kScrollDurationMs = 350;
    // One wheel notch (120 eighths of a degree): three lines of 24 pixels, as Qt scrolls a page.
    static constexpr qreal kPixelsPerNotch = 72;
    static constexpr qreal kArrowSlack = 10;

    explicit ShelfScroller(QObject* parent = nullptr);
    ~ShelfScroller() override;

    QQuickItem* flickable() const { return m_flickable; }
    void setFlickable(QQuickItem* flickable);
    // Room kept between a revealed card and the row's edges.
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);
    bool canScrollLeft() const { return m_canScrollLeft; }
    bool canScrollRight() const { return m_canScrollRight; }
    bool isAnimating() const;

    qreal offset() const;
    qreal maxOffset() const;

    Q_INVOKABLE void scrollBy(qreal delta);
    // True when the shelf used the event.
    Q_INVOKABLE bool wheel(QPointF angleDelta, QPointF pixelDelta, int modifiers);
    Q_INVOKABLE void reveal(QQuickItem* item);

    // The rules, pure.
    // How far a wheel event moves the row (positive: to the right), or nullopt when it is a
    // vertical scroll that belongs to the page.
    static std::optional<qreal> wheelOffsetDelta(QPointF angleDelta, QPointF pixelDelta, Qt::KeyboardModifiers modifiers);
    static qreal clampOffset(qreal offset, qreal maxOffset);
    static bool leftAvailable(qreal offset) { return offset > kArrowSlack; }
    static bool rightAvailable(qreal offset, qreal maxOffset) { return offset < maxOffset - kArrowSlack; }
    // The offset that shows [itemX, itemX + itemWidth] with `margin` around it, moving as little
    // as possible from `offset`.
    static qreal revealOffset(qreal offset, qreal viewWidth, qreal itemX, qreal itemWidth, qreal margin, qreal maxOffset);

Q_SIGNALS:
    void flickableChanged();
    void marginChanged();
    void scrollButtonsChanged();
    void animatingChanged();

private Q_SLOTS:
    void updateScrollButtons();
    void stopAnimation();
    void followWindow();
    void revealFocusedCard();

private:
    void animateTo(qreal offset);
    void jumpTo(qreal offset);

    QPointer<QQuickItem> m_flickable;
    QList<QMetaObject::Connection> m_connections;
    QMetaObject::Connection m_focusConnection;
    QPropertyAnimation* m_animation = nullptr;
    qreal m_margin = 0;
    bool m_canScrollLeft = false;
    bool m_canScrollRight = true;
};

}  // namespace kavro
