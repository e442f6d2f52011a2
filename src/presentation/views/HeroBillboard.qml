import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// The featured titles at the top of the home page, one page per title, full width. With two or
// more titles when it is created it advances every `interval` (8 s) in a 900 ms slide, and
// shows page dots; the user can also drag between pages. Nothing is drawn for an empty list.
//
//   HeroBillboard {
//       width: parent.width
//       items: screenState.heroItems        // a RecordListModel of mediaItem
//       page: screenState                   // the timer stops when this page closes
//       onPlay: (item) => screenState.openDetail(item)
//       onMoreInfo: (item) => screenState.openDetail(item)
//   }
FocusScope {
    id: billboard
    objectName: "heroBillboard"

    property RecordListModel items: null
    // The page's state object.
    property QtObject page: null
    property alias interval: billboardState.interval
    // The window the sizes follow (compact below 720 wide, short below 680 high).
    property real windowWidth: Window.width
    property real windowHeight: Window.height

    readonly property alias count: billboardState.count
    readonly property alias currentIndex: billboardState.currentIndex
    readonly property alias autoAdvances: billboardState.autoAdvances
    readonly property heroBillboardLayout layout: HeroBillboardMetrics.layoutFor(windowWidth, windowHeight)

    signal play(mediaItem item)
    signal moreInfo(mediaItem item)

    implicitWidth: windowWidth
    implicitHeight: count > 0 ? layout.height : 0
    height: implicitHeight
    visible: count > 0

    HeroBillboardState {
        id: billboardState
        items: billboard.items
        page: billboard.page
        pageWidth: pages.width
        position: pages.contentX - pages.originX
        // A keyboard user on the buttons, or a hand on the pages, holds the billboard still.
        paused: billboard.activeFocus || pages.dragging
        // The list view moves its origin as pages come and go: positions count from it, once
        // pending changes are laid out.
        onSlideTo: (position) => { pages.forceLayout(); slide.to = pages.originX + position; slide.restart() }
        onJumpTo: (index) => { slide.stop(); pages.positionViewAtIndex(index, ListView.Beginning) }
    }

    ListView {
        id: pages
        objectName: "billboardPages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        boundsBehavior: Flickable.StopAtBounds
        interactive: billboardState.count > 1
        cacheBuffer: width
        model: billboard.items
        onMovementStarted: slide.stop()
        delegate: HeroBillboardPage {
            width: pages.width
            height: pages.height
            layout: billboard.layout
            current: index === billboardState.currentIndex
            onPlay: (item) => billboard.play(item)
            onMoreInfo: (item) => billboard.moreInfo(item)
        }

        NumberAnimation {
            id: slide
            target: pages
            property: "contentX"
            duration: 900
            easing.type: Easing.InOutCubic
        }
    }

    Row {
        objectName: "billboardDots"
        visible: billboardState.count > 1
        anchors.right: parent.right
        anchors.rightMargin: billboard.layout.dotsRight
        anchors.bottom: parent.bottom
        anchors.bottomMargin: billboard.layout.dotsBottom
        Repeater {
            model: billboardState.count
            delegate: Item {
                id: dotSlot
                required property int index
                readonly property bool current: index === billboardState.currentIndex
                objectName: "billboardDot" + index
                width: dot.width + 6
                height: 5
                RectangularGlow {
                    anchors.fill: dot
                    visible: dotSlot.current
                    glowRadius: 6
                    spread: 0
                    cornerRadius: dot.radius + glowRadius
                    color: Qt.rgba(1, 1, 1, 0.4)
                }
                Rectangle {
                    id: dot
                    x: 3
                    width: dotSlot.current ? billboard.layout.activeDotWidth : 6
                    height: 5
                    radius: 3
                    color: dotSlot.current ? "white" : Qt.rgba(1, 1, 1, 0.3)
                    Behavior on width { NumberAnimation { duration: 300 } }
                    Behavior on color { ColorAnimation { duration: 300 } }
                }
            }
        }
    }
}
