import QtQuick
import QtQuick.Controls
import Kavro

// A round control of the player's bars: a translucent disc with one icon (or a label), brighter
// when active, and its tooltip after the pointer rests 500 ms.
Pressable {
    id: button
    property string icon
    property string label
    property color labelColor: "white"
    property string tooltip
    property real diameter: 38
    property real iconSize: 20
    property bool active: false
    // The play button: a white disc with a black icon.
    property bool solid: false

    width: diameter
    height: diameter
    cornerRadius: diameter / 2
    accessibleName: tooltip

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: button.solid ? (button.hovered ? "#E5E5EA" : "white")
             : button.active ? Qt.rgba(1, 1, 1, 0.28)
             : button.hovered || button.activeFocus ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(1, 1, 1, 0.1)
        border.width: button.solid ? 0 : 0.8
        border.color: button.active ? Qt.rgba(1, 1, 1, 0.5) : Qt.rgba(1, 1, 1, 0.18)
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    Icon {
        anchors.centerIn: parent
        visible: button.label === ""
        width: button.iconSize; height: button.iconSize; size: button.iconSize
        name: button.icon
        color: button.solid ? "black" : button.active ? "white" : Qt.rgba(1, 1, 1, 0.7)
    }
    PlainText {
        anchors.centerIn: parent
        visible: button.label !== ""
        text: button.label
        color: button.labelColor
        font.pixelSize: Math.round(button.iconSize * 0.65)
        font.weight: Font.Bold
    }
    ToolTip.visible: button.hovered && button.tooltip !== ""
    ToolTip.delay: 500
    ToolTip.text: button.tooltip
}
