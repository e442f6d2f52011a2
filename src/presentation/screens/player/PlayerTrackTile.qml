import QtQuick
import Kavro

// A row of the player's sheets: title, second line, and a check disc when highlighted.
Pressable {
    id: tile
    property string title
    property string line
    property bool highlighted: false
    height: 58
    cornerRadius: 12
    accessibleName: title

    Rectangle {
        anchors.fill: parent
        radius: tile.cornerRadius
        color: tile.highlighted ? Qt.rgba(1, 1, 1, 0.14) : tile.hovered ? Qt.rgba(1, 1, 1, 0.09) : Qt.rgba(1, 1, 1, 0.05)
        border.width: tile.highlighted ? 1 : 0
        border.color: Qt.rgba(1, 1, 1, 0.25)
    }
    Column {
        anchors { left: parent.left; leftMargin: 14; right: mark.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 3
        PlainText {
            objectName: "tileTitle"
            width: parent.width
            elide: Text.ElideRight
            text: tile.title
            font.pixelSize: 14
            font.weight: tile.highlighted ? Font.Bold : Font.Medium
        }
        PlainText {
            objectName: "tileLine"
            width: parent.width
            elide: Text.ElideRight
            text: tile.line
            color: "#8E8E93"
            font.pixelSize: 11
        }
    }
    Rectangle {
        id: mark
        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
        width: 22; height: 22; radius: 11
        color: tile.highlighted ? "white" : "transparent"
        border.width: tile.highlighted ? 0 : 1.5
        border.color: Qt.rgba(1, 1, 1, 0.35)
        Icon { anchors.centerIn: parent; visible: tile.highlighted; name: "check"; size: 14; width: 14; height: 14; color: "black" }
    }
}
