import QtQuick
import QtQuick.Controls
import Kavro

// "¿Eliminar perfil "…"?": confirms a deletion from the edit sheet.
Popup {
    id: dialog
    objectName: "deleteProfileDialog"
    property ProfilePickerScreenState screenState: null

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    modal: true
    dim: true
    padding: 0
    visible: screenState && screenState.deleteDialogOpen
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    onClosed: if (screenState) screenState.cancelDelete()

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
            PlainText {
                objectName: "deleteProfileTitle"
                width: parent.width
                wrapMode: Text.WordWrap
                text: dialog.screenState ? dialog.screenState.deleteTitle : ""
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            PlainText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: "Se eliminará este perfil junto a su lista y su historial de reproducción."
                color: Qt.rgba(1, 1, 1, 0.65)
                font.pixelSize: 14
                lineHeight: 1.25
            }
            Item { width: 1; height: 4 }
            Row {
                width: parent.width
                spacing: 12
                KavroButton {
                    objectName: "deleteProfileCancel"
                    width: (parent.width - 12) / 2
                    style: KavroButton.Outlined
                    text: "Cancelar"
                    onClicked: dialog.screenState.cancelDelete()
                }
                KavroButton {
                    objectName: "deleteProfileConfirm"
                    width: (parent.width - 12) / 2
                    style: KavroButton.Destructive
                    text: "Eliminar"
                    onClicked: dialog.screenState.confirmDelete()
                }
            }
        }
    }
}
