import QtQuick
import Kavro

// The grid every screen scrolls (catalog, search results): scrolls like KavroListView, makes
// only the cards near the screen and keeps a few rows ready on each side. A card (or a chip of
// the header) that takes the keyboard focus is scrolled fully into view.
GridView {
    id: grid
    objectName: "kavroGridView"
    boundsBehavior: Flickable.StopAtBounds
    pressDelay: 0
    flickDeceleration: 2600
    maximumFlickVelocity: 5000
    reuseItems: true
    clip: true
    cacheBuffer: 600

    // Space kept between a revealed item and the grid's edge.
    property real revealMargin: 24

    GridRevealer {
        view: grid
        margin: grid.revealMargin
    }
}
