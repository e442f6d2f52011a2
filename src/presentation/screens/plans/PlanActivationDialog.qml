import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kavro

// "Activar Plan …": how to activate a plan through the bot. Closes with "Entendido" or a tap
// outside the card.
Popup {
    id: popup
    objectName: "planDialog"
    property bool open: false
    property string title
    property string body
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 48)
    modal: true
    dim: true
    padding: 0
    visible: open
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    onClosed: popup.dismissed()
    onOpened: okButton.forceActiveFocus()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.55) }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
            NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 220; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 } }

    background: Item {}

    contentItem: Rectangle {
        objectName: "planDialogCard"
        implicitHeight: column.implicitHeight + 56
        radius: 26
        color: Qt.rgba(0.09, 0.09, 0.11, 0.96)
        border.width: 0.8
        border.color: Qt.rgba(1, 1, 1, 0.16)

        Column {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 28 }
            spacing: 16

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64; height: 64; radius: 32
                gradient: Gradient {
                    GradientStop { position: 0; color: "#FFE066" }
                    GradientStop { position: 1; color: "#8C6D15" }
                }
                Icon { anchors.centerIn: parent; width: 30; height: 30; size: 30; name: "crown"; color: "white" }
            }
            PlainText {
                objectName: "planDialogTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: popup.title
                wrapMode: Text.WordWrap
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            PlainText {
                objectName: "planDialogBody"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: popup.body
                wrapMode: Text.WordWrap
                color: Qt.rgba(1, 1, 1, 0.78)
                font.pixelSize: 15
                lineHeight: 1.25
            }
            KavroButton {
                id: okButton
                objectName: "planDialogButton"
                width: parent.width
                style: KavroButton.Accent
                text: "Entendido"
                onClicked: popup.close()
            }
        }
    }
}
