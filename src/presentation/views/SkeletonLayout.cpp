/*
 * Works out, from a width alone, the sizes that loading placeholders are drawn with. The functions
 * hold no state and step through fixed breakpoints, so equal input gives an equal spec. The grid
 * picks columns and gaps first, then derives cells, rows and total height from them in that order.
 */
#include "SkeletonLayout.h"

#include <algorithm>

namespace kavro {

qreal SkeletonLayout::cardHeight(qreal width, qreal height) { return height > 0 ? height : width * 1.5; }

qreal SkeletonLayout::gridMargin(qreal screenWidth) {
    if (screenWidth < 600)
        return 12;
    if (screenWidth < 900)
        return 18;
    return 24;
}

SkeletonGridSpec SkeletonLayout::grid(qreal availableWidth, int itemCount) {
    SkeletonGridSpec spec;
    const qreal w = std::max<qreal>(0, availableWidth);
    if (w < 600) {
        spec.columns = 4;
        spec.verticalSpacing = 12;
        spec.horizontalSpacing = 8;
    } else if (w < 900) {
        spec.columns = 6;
        spec.verticalSpacing = 16;
        spec.horizontalSpacing = 12;
    } else if (w < 1280) {
        spec.columns = 7;
        spec.verticalSpacing = 20;
        spec.horizontalSpacing = 14;
    } else {
        spec.columns = 8;
        spec.verticalSpacing = 24;
        spec.horizontalSpacing = 16;
    }
    spec.cardRadius = w >= 600 ? 14 : 10;
    // The width left after the gaps is shared out: at 600, (600 - 5 * 12) / 6 = 90. Below 24 the
    // three gaps of the narrowest layout exceed the width, and the cell becomes 0 instead of
    // negative.
    spec.cellWidth = std::max<qreal>(0, (w - (spec.columns - 1) * spec.horizontalSpacing) / spec.columns);
    spec.cellHeight = spec.cellWidth * 1.5;
    const int count = std::max(0, itemCount);
    // Rounds up: 7 items in 6 columns give 12 / 6 = 2 rows.
    spec.rows = (count + spec.columns - 1) / spec.columns;
    spec.height = spec.rows > 0 ? spec.rows * spec.cellHeight + (spec.rows - 1) * spec.verticalSpacing : 0;
    return spec;
}

int SkeletonLayout::plansColumns(qreal availableWidth) {
    if (availableWidth >= 1080)
        return 4;
    if (availableWidth >= 760)
        return 2;
    return 1;
}

int SkeletonLayout::profileScreenColumns(qreal availableWidth) { return availableWidth >= 600 ? 4 : 3; }

SkeletonPickerSpec SkeletonLayout::profilePicker(qreal screenWidth) {
    SkeletonPickerSpec spec;
    if (screenWidth < 600) {
        spec.tileSize = 86;
        spec.tileRadius = 22;
        spec.nameWidth = 70;
        spec.gap = 10;
    }
    return spec;
}

}  // namespace kavro
