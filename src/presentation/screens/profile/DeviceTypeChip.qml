import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// One device kind of the link form: icon and label; the selected one filled accent blue with a
// light-blue border and a glow.
Pressable {
    id: chip
    property string icon
    property string text
    property bool selected: false

    implicitWidth: row.implicitWidth + 28
    implicitHeight: 38
    cornerRadius: 19
    accessibleName: text

    RectangularGlow {
        anchors.fill: parent
        opacity: chip.selected ? 1 : 0
        glowRadius: 8
        spread: 0.1
        cornerRadius: chip.cornerRadius + glowRadius
        color: Qt.rgba(0, 0.48, 1, 0.45)
        Behavior on opacity { NumberAnimation { duration: 180 } }
    }
    Rectangle {
        anchors.fill: parent
        radius: chip.cornerRadius
        color: chip.selected ? AppleTvTheme.darkTheme.primary : (chip.hovered ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.05))
        border.width: 1
        border.color: chip.selected ? "#64D2FF" : Qt.rgba(1, 1, 1, 0.1)
        Behavior on color { ColorAnimation { duration: 180 } }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            width: 16; height: 16; size: 16
            name: chip.icon
            color: chip.selected ? "white" : "#8E8E93"
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            color: chip.selected ? "white" : "#8E8E93"
            font.pixelSize: 13
            font.weight: chip.selected ? Font.Bold : Font.Medium
        }
    }
}
