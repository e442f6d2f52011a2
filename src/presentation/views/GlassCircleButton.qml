import QtQuick
import Kavro

// A round translucent button with one icon (back buttons, search).
Pressable {
    id: button
    property string icon
    property real iconSize: 18

    width: 38
    height: 38
    cornerRadius: 19

    Rectangle {
        anchors.fill: parent
        radius: 19
        color: button.hovered || button.activeFocus ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.45)
        border.width: 0.8
        border.color: Qt.rgba(1, 1, 1, 0.18)
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Icon {
        anchors.centerIn: parent
        width: button.iconSize; height: button.iconSize; size: button.iconSize
        name: button.icon
        color: "white"
    }
}
