/*
 * Picks a shelf's sizes from the window width by fixed steps, so cards keep one size between two
 * steps instead of stretching to fill the row. Both shelves start from common and then add their
 * card and heading sizes. `compact` has its own limit of 500, apart from the card steps.
 */
#include "ShelfLayout.h"

#include "CardMetrics.h"

namespace kavro {

namespace {
ShelfMetrics common(qreal windowWidth) {
    ShelfMetrics m;
    m.compact = windowWidth < 500;
    m.sidePadding = m.compact ? 16 : 24;
    m.gap = m.compact ? 12 : 16;
    return m;
}
}  // namespace

ShelfMetrics ShelfLayout::mediaShelf(qreal windowWidth, bool ranked) {
    ShelfMetrics m = common(windowWidth);
    const qreal w = windowWidth < 360 ? 112
                  : windowWidth < 480 ? 124
                  : windowWidth < 720 ? 138
                  : windowWidth < 1100 ? 155
                  : windowWidth < 1600 ? 170
                  : 188;
    m.cardWidth = w;
    m.cardHeight = w * 1.5;
    // At 1200 the card is 170 x 255, the row area 275 high and an arrow step 425. `ranked` changes
    // itemWidth alone.
    m.itemWidth = ranked ? CardMetrics::top10(m.cardWidth, m.cardHeight).viewWidth : w;
    m.headingPadding = m.compact ? 6 : 10;
    m.headingFontSize = m.compact ? 18 : 20;
    m.rowHeight = m.cardHeight + 20;
    m.arrowStep = 2.5 * w;
    return m;
}

ShelfMetrics ShelfLayout::continueShelf(qreal windowWidth) {
    ShelfMetrics m = common(windowWidth);
    const qreal w = windowWidth < 360 ? 190
                  : windowWidth < 480 ? 210
                  : windowWidth < 720 ? 230
                  : windowWidth < 1100 ? 250
                  : 270;
    m.cardWidth = w;
    // At 800 the card is 250 x 140.625, the row area 160.625 high and an arrow step two cards,
    // 500.
    m.cardHeight = w * 0.5625;
    m.itemWidth = w;
    m.headingPadding = m.compact ? 8 : 12;
    m.headingFontSize = m.compact ? 18 : 21;
    m.headingIconSize = m.compact ? 20 : 22;
    m.rowHeight = m.cardHeight + 20;
    m.trailingGap = 12;
    m.arrowStep = 2 * w;
    return m;
}

}  // namespace kavro
