import QtQuick
import Kavro

// The list every screen scrolls: follows a mouse drag like a touch drag, scrolls with the
// wheel and trackpad, and never draws a scroll bar.
ListView {
    id: list
    objectName: "kavroListView"
    boundsBehavior: Flickable.StopAtBounds
    pressDelay: 0
    flickDeceleration: 2600
    maximumFlickVelocity: 5000
    reuseItems: true
    clip: true
    interactive: true
    // Drag devices of the app: touch, mouse, trackpad, stylus (all pointer kinds QtQuick knows).
    readonly property var dragDevices: AppleTvScrollBehavior.dragDevices
}
