import QtQuick
import Kavro

// The guest's card: the brand in a circle, an invitation and "Iniciar Sesión" / "Ver Planes".
GlassPanel {
    id: card
    property ProfileScreenState screenState: null
    readonly property bool buttonsInRow: screenState.buttonsInRow(width - 48)

    height: column.implicitHeight + 56
    radius: 24
    tint: Qt.rgba(1, 1, 1, 0.06)
    borderColor: Qt.rgba(1, 1, 1, 0.12)

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24; topMargin: 28 }
        spacing: 14
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76; height: 76; radius: 38
            color: Qt.rgba(1, 1, 1, 0.06)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.14)
            KavroLogo { anchors.centerIn: parent; size: 44; showText: false }
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Tu cuenta KAVRO"
            font.pixelSize: 24
            font.weight: Font.Bold
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Inicia sesión con tu token o Telegram para sincronizar tus dispositivos y disfrutar sin límites."
            color: "#AEAEB2"
            font.pixelSize: 14
            lineHeight: 1.3
        }
        Item { width: 1; height: 2 }
        Grid {
            width: parent.width
            columns: card.buttonsInRow ? 2 : 1
            spacing: 12
            KavroButton {
                objectName: "guestLoginButton"
                width: card.buttonsInRow ? (parent.width - 12) / 2 : parent.width
                height: 48
                style: KavroButton.Solid
                icon: "scan-line"
                text: "Iniciar Sesión"
                fontWeight: Font.Bold
                onClicked: card.screenState.openLogin()
            }
            KavroButton {
                objectName: "guestPlansButton"
                width: card.buttonsInRow ? (parent.width - 12) / 2 : parent.width
                height: 48
                style: KavroButton.Outlined
                icon: "crown"
                text: "Ver Planes"
                onClicked: card.screenState.openPlans()
            }
        }
    }
}
