#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

class QPropertyAnimation;

namespace kavro {

// Keeps what takes the keyboard focus in a vertical scrolling view (a grid's cell, or a chip of
// its header) fully in view, `margin` from the view's edges, with a short animation of
// contentY; the same rule as a shelf's row (ShelfScroller::revealOffset), vertically. Nothing
// moves while the user is flicking the view.
class GridRevealer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(qreal margin READ margin WRITE setMargin NOTIFY marginChanged)
public:
    static constexpr int kDurationMs = 250;

    explicit GridRevealer(QObject* parent = nullptr);
    ~GridRevealer() override;

    QQuickItem* view() const { return m_view; }
    void setView(QQuickItem* view);
    qreal margin() const { return m_margin; }
    void setMargin(qreal margin);

    // Scrolls so that `item` (a child of the view's content, or something inside one) shows whole.
    Q_INVOKABLE void reveal(QQuickItem* item);

    // The rule, pure: contentY that shows [itemY, itemY + itemHeight] within [first, last].
    static qreal revealedContentY(qreal contentY, qreal viewHeight, qreal itemY, qreal itemHeight, qreal margin,
                                  qreal first, qreal last);

Q_SIGNALS:
    void viewChanged();
    void marginChanged();

private:
    void followWindow();
    void revealFocused();

    QPointer<QQuickItem> m_view;
    qreal m_margin = 24;
    QMetaObject::Connection m_windowConnection;
    QMetaObject::Connection m_focusConnection;
    QPropertyAnimation* m_animation = nullptr;
};

}  // namespace kavro
