import QtQuick
import QtQuick.Controls
import Kavro

// A confirmation on a dark rounded card with a thin light border: an optional red icon before
// the title, the text, "Cancelar" and a red filled confirming button.
Popup {
    id: dialog
    property bool open: false
    property string icon
    property string title
    property string message
    property string confirmText
    property string confirmIcon
    property string confirmName
    property string cancelName
    signal confirmed()
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 48)
    modal: true
    dim: true
    padding: 0
    visible: open
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    onClosed: dialog.dismissed()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.6) }
    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 160 }
            NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 200; easing.type: Easing.OutCubic }
        }
    }
    background: Item {}

    contentItem: Rectangle {
        implicitHeight: column.implicitHeight + 56
        radius: 24
        color: "#16161A"
        border.width: 0.8
        border.color: Qt.rgba(1, 1, 1, 0.14)
        Column {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 28 }
            spacing: 14
            Row {
                width: parent.width
                spacing: 10
                Icon {
                    visible: dialog.icon !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    width: 24; height: 24; size: 24
                    name: dialog.icon
                    color: "#FF453A"
                }
                PlainText {
                    objectName: "dialogTitle"
                    width: parent.width - (dialog.icon !== "" ? 34 : 0)
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.WordWrap
                    text: dialog.title
                    font.pixelSize: 20
                    font.weight: Font.Bold
                }
            }
            PlainText {
                objectName: "dialogText"
                width: parent.width
                wrapMode: Text.WordWrap
                text: dialog.message
                color: Qt.rgba(1, 1, 1, 0.65)
                font.pixelSize: 14
                lineHeight: 1.25
            }
            Item { width: 1; height: 4 }
            Row {
                width: parent.width
                spacing: 12
                KavroButton {
                    objectName: dialog.cancelName
                    width: (parent.width - 12) / 2
                    style: KavroButton.Outlined
                    text: "Cancelar"
                    onClicked: dialog.dismissed()
                }
                KavroButton {
                    objectName: dialog.confirmName
                    width: (parent.width - 12) / 2
                    style: KavroButton.Destructive
                    icon: dialog.confirmIcon
                    text: dialog.confirmText
                    onClicked: dialog.confirmed()
                }
            }
        }
    }
}
