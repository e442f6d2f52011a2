import QtQuick
import Kavro

// "Agregar Perfil": a faint circle with a plus.
PressableCard {
    id: tile
    width: 120
    height: column.implicitHeight
    focusScale: 1.08
    scaleDuration: 200
    cornerRadius: 50
    showFocusRing: false
    accessibleName: "Agregar Perfil"

    Column {
        id: column
        width: parent.width
        spacing: 14
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100; height: 100; radius: 50
            color: tile.hovered || tile.activeFocus ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.05)
            border.width: tile.hovered || tile.activeFocus ? 2 : 1
            border.color: tile.hovered || tile.activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.18)
            Behavior on color { ColorAnimation { duration: 200 } }
            Icon { anchors.centerIn: parent; width: 36; height: 36; size: 36; name: "plus"; color: Qt.rgba(1, 1, 1, 0.8) }
        }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Agregar Perfil"
            color: tile.hovered || tile.activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.62)
            font.pixelSize: 15
            font.weight: Font.Medium
        }
    }
}
