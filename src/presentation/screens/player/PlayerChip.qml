import QtQuick
import Kavro

// A chip of the player's top bar (speed, audio and subtitles badge).
Pressable {
    id: chip
    property string text
    property string icon
    property bool highlighted: false
    height: 30
    width: row.implicitWidth + 24
    cornerRadius: 15
    accessibleName: text

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: chip.highlighted ? Qt.rgba(1, 1, 1, 0.24) : chip.hovered ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(0, 0, 0, 0.4)
        border.width: 0.8
        border.color: chip.highlighted ? Qt.rgba(1, 1, 1, 0.45) : Qt.rgba(1, 1, 1, 0.16)
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Icon { visible: chip.icon !== ""; anchors.verticalCenter: parent.verticalCenter; name: chip.icon; size: 14; width: 14; height: 14; color: "white" }
        PlainText {
            objectName: "chipText"
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
