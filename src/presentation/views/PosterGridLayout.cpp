/*
 * Turns a window width into the sizes of a poster grid. layoutFor takes the padding off both sides
 * and hands the rest to grid, which picks columns and spacing by that smaller width and shares
 * what is left among the cards.
 */
#include "PosterGridLayout.h"

#include <algorithm>

namespace kavro {

qreal PosterGridLayout::sidePadding(qreal windowWidth) {
    if (windowWidth < 600)
        return 12;
    if (windowWidth < 900)
        return 18;
    return 24;
}

PosterGridSpec PosterGridLayout::grid(qreal availableWidth) {
    PosterGridSpec g;
    const qreal w = std::max<qreal>(0, availableWidth);
    g.availableWidth = w;
    if (w < 600) {
        g.columns = 4;
        g.rowSpacing = 12;
        g.columnSpacing = 8;
    } else if (w < 900) {
        g.columns = 6;
        g.rowSpacing = 14;
        g.columnSpacing = 10;
    } else if (w < 1250) {
        g.columns = 7;
        g.rowSpacing = 16;
        g.columnSpacing = 12;
    } else {
        g.columns = 8;
        g.rowSpacing = 16;
        g.columnSpacing = 12;
    }
    // There is one gap fewer than columns: 1300 gives (1300 - 7 * 12) / 8 = 152 per card. The max
    // holds a width smaller than its gaps at 0.
    g.cardWidth = std::max<qreal>(0, (w - (g.columns - 1) * g.columnSpacing) / g.columns);
    g.cardHeight = g.cardWidth / kCardAspect;
    g.cellWidth = g.cardWidth + g.columnSpacing;
    g.cellHeight = g.cardHeight + g.rowSpacing;
    return g;
}

PosterGridSpec PosterGridLayout::layoutFor(qreal windowWidth) {
    const qreal side = sidePadding(windowWidth);
    // The steps in grid see the padded width: a 620 window leaves 584 and so gets 4 columns, not
    // 6.
    PosterGridSpec g = grid(windowWidth - 2 * side);
    g.sidePadding = side;
    return g;
}

}  // namespace kavro
