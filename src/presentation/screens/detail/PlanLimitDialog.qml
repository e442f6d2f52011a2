import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kavro

// "Límite Diario Alcanzado": a gold-edged glass card over the blurred page. "Ver Planes" leads
// to the plans page, "Cerrar" (or Escape, or a press outside) closes it.
Popup {
    id: popup
    objectName: "planLimitDialog"
    property bool open: false
    property string message
    // What the card's glass blurs: the page under the dialog.
    property Item backdropSource: null
    signal plansChosen()
    signal dismissed()

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, (parent ? parent.width : 480) - 48)
    modal: true
    dim: true
    padding: 0
    visible: open
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    onClosed: popup.dismissed()
    onOpened: plansButton.forceActiveFocus()

    Overlay.modal: Rectangle { color: "transparent" }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 180 }
            NumberAnimation { property: "scale"; from: 0.94; to: 1; duration: 220; easing.type: Easing.OutCubic }
        }
    }
    exit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 140 } }

    background: Item {
        RectangularGlow {
            anchors.fill: card
            glowRadius: 18
            spread: 0.1
            cornerRadius: card.radius + glowRadius
            color: Qt.rgba(1, 0.843, 0, 0.18)
        }
        GlassPanel {
            id: card
            objectName: "planLimitCard"
            anchors.fill: parent
            source: popup.backdropSource
            blurRadius: 30
            radius: 32
            tint: Qt.rgba(0x14 / 255, 0x14 / 255, 0x16 / 255, 0.88)
            borderColor: Qt.rgba(1, 0.843, 0, 0.35)
            borderWidth: 1
        }
    }

    contentItem: Item {
        implicitHeight: column.implicitHeight + 2 * 28

        Column {
            id: column
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 28 }
            spacing: 16

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 72; height: 72; radius: 36
                color: Qt.rgba(1, 0.843, 0, 0.12)
                border.width: 2
                border.color: "#FFD700"
                Icon { anchors.centerIn: parent; size: 32; name: "crown"; color: "#FFD700" }
            }
            PlainText {
                objectName: "planLimitTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Límite Diario Alcanzado"
                font.pixelSize: 22
                font.weight: Font.Bold
            }
            PlainText {
                objectName: "planLimitMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: popup.message
                color: "#AEAEB2"
                font.pixelSize: 14
                lineHeight: 1.45
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                KavroButton {
                    id: plansButton
                    objectName: "planLimitPlansButton"
                    style: KavroButton.Solid
                    fillColor: "#FFD700"
                    labelColor: "black"
                    fontWeight: Font.Bold
                    text: "Ver Planes"
                    onClicked: popup.plansChosen()
                }
                KavroButton {
                    objectName: "planLimitCloseButton"
                    style: KavroButton.Outlined
                    text: "Cerrar"
                    onClicked: popup.close()
                }
            }
        }
    }
}
