#pragma once

#include <QObject>
#include <QQmlEngine>

namespace kavro {

// A grid of poster cards (the catalog and search results) at one window width.
class PosterGridSpec {
    Q_GADGET
    QML_VALUE_TYPE(posterGridSpec)
    Q_PROPERTY(qreal sidePadding MEMBER sidePadding CONSTANT)
    Q_PROPERTY(qreal availableWidth MEMBER availableWidth CONSTANT)
    Q_PROPERTY(int columns MEMBER columns CONSTANT)
    Q_PROPERTY(qreal rowSpacing MEMBER rowSpacing CONSTANT)
    Q_PROPERTY(qreal columnSpacing MEMBER columnSpacing CONSTANT)
    Q_PROPERTY(qreal cardWidth MEMBER cardWidth CONSTANT)
    Q_PROPERTY(qreal cardHeight MEMBER cardHeight CONSTANT)
    Q_PROPERTY(qreal cellWidth MEMBER cellWidth CONSTANT)
    Q_PROPERTY(qreal cellHeight MEMBER cellHeight CONSTANT)
public:
    qreal sidePadding = 24;     // left and right of the grid
    qreal availableWidth = 0;   // the window less both paddings
    int columns = 8;
    qreal rowSpacing = 16;      // between rows
    qreal columnSpacing = 12;   // between columns
    qreal cardWidth = 0;
    qreal cardHeight = 0;       // cardWidth / 0.63
    // A cell of a view that spaces its cards by cell size (GridView): card plus spacing.
    qreal cellWidth = 0;
    qreal cellHeight = 0;
    bool operator==(const PosterGridSpec&) const = default;
};

// Width rules of the poster grids, for C++ and QML (PosterGridLayout.layoutFor(width)).
class PosterGridLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    static constexpr qreal kCardAspect = 0.63;  // width : height

    // 12 below 600, 18 below 900, else 24.
    Q_INVOKABLE static qreal sidePadding(qreal windowWidth);
    // Columns and spacing by the width available to the grid.
    Q_INVOKABLE static kavro::PosterGridSpec grid(qreal availableWidth);
    // The grid of a page `windowWidth` wide, padded at both sides.
    Q_INVOKABLE static kavro::PosterGridSpec layoutFor(qreal windowWidth);
};

}  // namespace kavro
