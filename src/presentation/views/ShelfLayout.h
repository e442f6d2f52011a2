#pragma once

#include <QObject>
#include <QQmlEngine>

namespace kavro {

// A shelf's sizes at one window width.
class ShelfMetrics {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(qreal cardWidth MEMBER cardWidth CONSTANT)
    Q_PROPERTY(qreal cardHeight MEMBER cardHeight CONSTANT)
    Q_PROPERTY(qreal itemWidth MEMBER itemWidth CONSTANT)
    Q_PROPERTY(bool compact MEMBER compact CONSTANT)
    Q_PROPERTY(qreal sidePadding MEMBER sidePadding CONSTANT)
    Q_PROPERTY(qreal gap MEMBER gap CONSTANT)
    Q_PROPERTY(qreal headingPadding MEMBER headingPadding CONSTANT)
    Q_PROPERTY(qreal headingFontSize MEMBER headingFontSize CONSTANT)
    Q_PROPERTY(qreal headingIconSize MEMBER headingIconSize CONSTANT)
    Q_PROPERTY(qreal rowPadding MEMBER rowPadding CONSTANT)
    Q_PROPERTY(qreal rowHeight MEMBER rowHeight CONSTANT)
    Q_PROPERTY(qreal trailingGap MEMBER trailingGap CONSTANT)
    Q_PROPERTY(qreal arrowStep MEMBER arrowStep CONSTANT)
public:
    qreal cardWidth = 0;
    qreal cardHeight = 0;
    qreal itemWidth = 0;        // what one card takes in the row (a top-10 card adds its numeral)
    bool compact = false;
    qreal sidePadding = 24;
    qreal gap = 16;             // between cards
    qreal headingPadding = 10;  // above and below the heading
    qreal headingFontSize = 20;
    qreal headingIconSize = 0;  // 0: no icon
    qreal rowPadding = 8;       // above and below the cards
    qreal rowHeight = 0;        // the row area: cards and their padding
    qreal trailingGap = 0;      // under the row
    qreal arrowStep = 0;        // how far an arrow scrolls
    bool operator==(const ShelfMetrics&) const = default;
};

// Width tables of the shelves, for QML (ShelfLayout.mediaShelf(Window.width, showRank)).
class ShelfLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Titles (posters 2:3), optionally as top-10 cards.
    Q_INVOKABLE static kavro::ShelfMetrics mediaShelf(qreal windowWidth, bool ranked = false);
    // "Continuar viendo" (16:9 cards).
    Q_INVOKABLE static kavro::ShelfMetrics continueShelf(qreal windowWidth);
};

}  // namespace kavro
