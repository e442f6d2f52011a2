import QtQuick
import Kavro

// A surface under a bar across the top of its window, as the player page has it in the app
// window under the title bar.
Item {
    id: root
    property MpvPlayer player

    Rectangle {
        objectName: "bar"
        width: parent.width
        height: 40
        color: "#C00000"
    }
    VideoSurface {
        objectName: "surface"
        anchors.fill: parent
        anchors.topMargin: 40
        player: root.player
    }
}
