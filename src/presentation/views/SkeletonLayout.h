#pragma once

#include <QObject>
#include <QQmlEngine>

namespace kavro {

// The cells of a skeleton grid at one available width.
class SkeletonGridSpec {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(int columns MEMBER columns CONSTANT)
    Q_PROPERTY(int rows MEMBER rows CONSTANT)
    Q_PROPERTY(qreal verticalSpacing MEMBER verticalSpacing CONSTANT)
    Q_PROPERTY(qreal horizontalSpacing MEMBER horizontalSpacing CONSTANT)
    Q_PROPERTY(qreal cardRadius MEMBER cardRadius CONSTANT)
    Q_PROPERTY(qreal cellWidth MEMBER cellWidth CONSTANT)
    Q_PROPERTY(qreal cellHeight MEMBER cellHeight CONSTANT)
    Q_PROPERTY(qreal height MEMBER height CONSTANT)
public:
    int columns = 1;
    int rows = 0;
    qreal verticalSpacing = 0;
    qreal horizontalSpacing = 0;
    qreal cardRadius = 10;
    qreal cellWidth = 0;
    qreal cellHeight = 0;
    qreal height = 0;  // all rows with the spacing between them
};

// The profile picker's placeholder tiles at one screen width.
class SkeletonPickerSpec {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(qreal tileSize MEMBER tileSize CONSTANT)
    Q_PROPERTY(qreal tileRadius MEMBER tileRadius CONSTANT)
    Q_PROPERTY(qreal nameWidth MEMBER nameWidth CONSTANT)
    Q_PROPERTY(qreal nameHeight MEMBER nameHeight CONSTANT)
    Q_PROPERTY(qreal gap MEMBER gap CONSTANT)
public:
    qreal tileSize = 110;
    qreal tileRadius = 28;
    qreal nameWidth = 88;
    qreal nameHeight = 14;
    qreal gap = 16;
};

// Width-dependent sizes of the loading placeholders, for QML (SkeletonLayout.grid(...)).
class SkeletonLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // A card's height: the given one, or 1.5 x its width (the 2:3 poster) when none (<= 0).
    Q_INVOKABLE static qreal cardHeight(qreal width, qreal height = -1);
    // Horizontal margin of the grid by screen width.
    Q_INVOKABLE static qreal gridMargin(qreal screenWidth);
    // Columns, spacing and 2:3 cells for the width available to the grid.
    Q_INVOKABLE static kavro::SkeletonGridSpec grid(qreal availableWidth, int itemCount);
    // Plan-card placeholders in the row.
    Q_INVOKABLE static int plansColumns(qreal availableWidth);
    // Cards in the profile screen's row.
    Q_INVOKABLE static int profileScreenColumns(qreal availableWidth);
    Q_INVOKABLE static kavro::SkeletonPickerSpec profilePicker(qreal screenWidth);
};

}  // namespace kavro
