import QtQuick
import Kavro

// One profile: its avatar, name and marks ("NIÑOS", "Activo", the edit disc in manage mode).
PressableCard {
    id: tile
    property accountProfile profile
    property bool isActive: false
    property bool isManaging: false

    width: 120
    height: column.implicitHeight
    focusScale: 1.08
    scaleDuration: 200
    cornerRadius: 50
    showFocusRing: false
    accessibleName: profile.name

    Column {
        id: column
        width: parent.width
        spacing: 14
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 100; height: 100
            ProfileAvatarCircle {
                id: circle
                preset: tile.profile.preset
                diameter: 100
                glow: tile.hovered || tile.activeFocus ? 0.75 : 0.35
                borderWidth: tile.hovered || tile.activeFocus || (tile.isActive && !tile.isManaging) ? 3.5 : 1
                borderColor: tile.hovered || tile.activeFocus ? "white"
                           : tile.isActive && !tile.isManaging ? "#7CC4FF" : Qt.rgba(1, 1, 1, 0.15)
            }
            Rectangle {
                objectName: "profileEditDisc"
                visible: tile.isManaging
                anchors.fill: parent
                radius: width / 2
                color: Qt.rgba(0, 0, 0, 0.55)
                Icon { anchors.centerIn: parent; width: 30; height: 30; size: 30; name: "pencil"; color: "white" }
            }
            Rectangle {
                objectName: "profileKidsBadge"
                visible: tile.profile.isKids
                anchors { horizontalCenter: parent.horizontalCenter; verticalCenter: parent.bottom }
                width: kidsLabel.implicitWidth + 16
                height: 20
                radius: 10
                color: "#7CC4FF"
                PlainText {
                    id: kidsLabel
                    anchors.centerIn: parent
                    text: "NIÑOS"
                    color: "#04213A"
                    font.pixelSize: 10
                    font.weight: Font.Black
                    font.letterSpacing: 0.8
                }
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            PlainText {
                objectName: "profileName"
                width: Math.min(implicitWidth, 110)
                anchors.verticalCenter: parent.verticalCenter
                text: tile.profile.name
                elide: Text.ElideRight
                maximumLineCount: 1
                color: tile.hovered || tile.activeFocus ? "white" : Qt.rgba(1, 1, 1, 0.62)
                font.pixelSize: 15
                font.weight: tile.hovered || tile.activeFocus || tile.isActive ? Font.Bold : Font.Medium
            }
            Rectangle {
                objectName: "profileActiveTag"
                visible: tile.isActive && !tile.isManaging
                anchors.verticalCenter: parent.verticalCenter
                width: activeLabel.implicitWidth + 12
                height: 18
                radius: 9
                color: Qt.rgba(0.49, 0.77, 1, 0.18)
                PlainText {
                    id: activeLabel
                    anchors.centerIn: parent
                    text: "Activo"
                    color: "#7CC4FF"
                    font.pixelSize: 10
                    font.weight: Font.Bold
                }
            }
        }
    }
}
