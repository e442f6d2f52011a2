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

    function reveal(item) {
        const top = item.y - contentY
        const bottom = top + item.height
        let target = contentY
        if (top < revealMargin)
            target = item.y - revealMargin
        else if (bottom > height - revealMargin)
            target = item.y + item.height - height + revealMargin
        const first = originY - topMargin
        const last = Math.max(first, originY + contentHeight + bottomMargin - height)
        target = Math.max(first, Math.min(target, last))
        if (Math.abs(target - contentY) < 0.5)
            return
        revealAnimation.to = target
        revealAnimation.restart()
    }

    NumberAnimation {
        id: revealAnimation
        target: grid
        property: "contentY"
        duration: 250
        easing.type: Easing.OutCubic
    }

    Connections {
        target: grid.Window.window
        function onActiveFocusItemChanged() {
            // The focused item's ancestor that sits directly in the grid's content: its cell.
            let item = grid.Window.activeFocusItem
            while (item && item.parent !== grid.contentItem)
                item = item.parent
            if (item && !grid.moving)
                grid.reveal(item)
        }
    }
}
