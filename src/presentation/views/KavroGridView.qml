import QtQuick
import Kavro

// The grid every screen scrolls (catalog, search results): scrolls like KavroListView, makes
// only the cards near the screen and keeps a few rows ready on each side.
GridView {
    objectName: "kavroGridView"
    boundsBehavior: Flickable.StopAtBounds
    pressDelay: 0
    flickDeceleration: 2600
    maximumFlickVelocity: 5000
    reuseItems: true
    clip: true
    cacheBuffer: 600
}
