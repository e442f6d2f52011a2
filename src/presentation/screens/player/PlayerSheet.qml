import QtQuick
import QtQuick.Controls
import Kavro

// A modal bottom sheet of the player (speed, audio and subtitles): dark translucent, rounded
// top corners, a heading, a line, a close button and a scrolling body.
Popup {
    id: sheet
    property string heading
    property string line
    property string icon
    property real maxWidth: 480
    property real maxHeightFraction: 0.65
    default property alias body: bodyColumn.data

    parent: Overlay.overlay
    modal: true
    focus: true
    padding: 0
    width: Math.min(parent ? parent.width : maxWidth, maxWidth)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) * maxHeightFraction)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    implicitHeight: header.height + 1 + bodyColumn.implicitHeight + 32
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.35) }
    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent ? sheet.parent.height : 0; duration: 220; easing.type: Easing.OutCubic } }

    background: Item {
        Rectangle {
            anchors.fill: parent
            anchors.bottomMargin: -20  // square bottom corners below the window's edge
            radius: 20
            color: Qt.rgba(0.08, 0.08, 0.1, 0.97)
            border.color: Qt.rgba(1, 1, 1, 0.12)
            border.width: 0.8
        }
    }

    contentItem: Item {
        Item {
            id: header
            width: parent.width
            height: 76
            Row {
                anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
                spacing: 12
                Icon {
                    visible: sheet.icon !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    name: sheet.icon; size: 22; width: 22; height: 22; color: "white"
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 3
                    PlainText { text: sheet.heading; font.pixelSize: 18; font.weight: Font.Bold }
                    PlainText { text: sheet.line; color: "#8E8E93"; font.pixelSize: 12 }
                }
            }
            PlayerControlButton {
                objectName: "sheetCloseButton"
                anchors { right: parent.right; rightMargin: 16; verticalCenter: parent.verticalCenter }
                icon: "x"
                tooltip: "Cerrar"
                diameter: 34
                iconSize: 18
                onClicked: sheet.close()
            }
        }
        Rectangle { id: divider; y: header.height; width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.1) }
        Flickable {
            anchors { top: divider.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
            contentHeight: bodyColumn.implicitHeight + 32
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: bodyColumn
                x: 16; y: 16
                width: parent.width - 32
                spacing: 8
            }
        }
    }
}
