import QtQuick
import Kavro

// The scrolling row of a shelf: its cards side by side, all of them made (shelves hold a few
// dozen titles at most, and Tab walks them in order), in a Flickable that follows a drag and
// bounces at the ends. A horizontal wheel (or Shift + wheel) moves the row; a vertical wheel is
// left to the page. While the pointer is over the row, glass arrows show at the ends it can
// still scroll towards; each moves the row by `metrics.arrowStep`. A card that takes the
// keyboard focus is scrolled into view.
Item {
    id: row

    property alias model: repeater.model
    property alias delegate: repeater.delegate
    // ShelfLayout.mediaShelf(…) or ShelfLayout.continueShelf(…)
    property var metrics
    property real arrowSplashRadius: 24

    readonly property alias count: repeater.count
    readonly property alias scroller: scroller
    readonly property bool hovered: hover.hovered

    implicitHeight: metrics.rowHeight

    Flickable {
        id: list
        objectName: "shelfList"
        anchors.fill: parent
        contentWidth: cards.width + 2 * row.metrics.sidePadding
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.DragAndOvershootBounds
        pressDelay: 0
        flickDeceleration: 2600
        maximumFlickVelocity: 5000
        clip: true

        Row {
            id: cards
            x: row.metrics.sidePadding
            y: row.metrics.rowPadding
            spacing: row.metrics.gap
            Repeater { id: repeater }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.NoButton
        onWheel: (wheel) => wheel.accepted = scroller.wheel(wheel.angleDelta, wheel.pixelDelta, wheel.modifiers)
    }

    HoverHandler { id: hover }

    ShelfScroller {
        id: scroller
        flickable: list
        margin: row.metrics.sidePadding
    }

    ShelfArrowButton {
        objectName: "shelfArrowLeft"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: row.hovered && scroller.canScrollLeft
        activeFocusOnTab: false  // the keyboard scrolls by moving the focus
        icon: "chevron-left"
        accessibleName: "Anterior"
        glassSource: list
        splashRadius: row.arrowSplashRadius
        onClicked: scroller.scrollBy(-row.metrics.arrowStep)
    }
    ShelfArrowButton {
        objectName: "shelfArrowRight"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        visible: row.hovered && scroller.canScrollRight
        activeFocusOnTab: false
        icon: "chevron-right"
        accessibleName: "Siguiente"
        glassSource: list
        splashRadius: row.arrowSplashRadius
        onClicked: scroller.scrollBy(row.metrics.arrowStep)
    }
}
