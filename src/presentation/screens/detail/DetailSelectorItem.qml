import QtQuick
import Kavro

// One choice of a DetailSelector's menu: an icon, the label (coloured and bold when chosen)
// and an optional small pill after it.
Pressable {
    id: choice
    property string icon
    property string text
    property string pillText
    property bool selected: false
    property color selectedColor: "#64D2FF"

    width: Math.max(parent ? parent.width : 0, implicitWidth)
    implicitWidth: row.implicitWidth + 2 * 12
    implicitHeight: 38
    cornerRadius: 10
    accessibleName: text

    Rectangle {
        anchors.fill: parent
        radius: choice.cornerRadius
        color: choice.hovered || choice.activeFocus ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }
    Row {
        id: row
        anchors { left: parent.left; leftMargin: 12; verticalCenter: parent.verticalCenter }
        spacing: 8
        Icon { anchors.verticalCenter: parent.verticalCenter; size: 14; name: choice.icon; color: "#8E8E93" }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: choice.text
            color: choice.selected ? choice.selectedColor : "white"
            font.pixelSize: 13
            font.weight: choice.selected ? Font.Bold : Font.Normal
        }
        Rectangle {
            visible: choice.pillText !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: pill.implicitWidth + 12
            height: 18
            radius: 9
            color: Qt.rgba(1, 1, 1, 0.1)
            PlainText { id: pill; anchors.centerIn: parent; text: choice.pillText; color: "#AEAEB2"; font.pixelSize: 10 }
        }
    }
}
