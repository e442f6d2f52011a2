import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// "Sesión Iniciada": shown for a second before the page closes with the user.
Item {
    id: view
    property Item backdropSource: null
    property string text
    implicitHeight: card.height
    height: card.height

    RectangularGlow {
        anchors.fill: card
        glowRadius: 24
        cornerRadius: card.radius + 24
        color: Qt.rgba(0.2, 0.84, 0.4, 0.18)
    }
    GlassPanel {
        id: card
        width: parent.width
        height: column.implicitHeight + 72
        source: view.backdropSource
        radius: 28
        tint: Qt.rgba(0.05, 0.06, 0.08, 0.72)
        borderColor: Qt.rgba(0.2, 0.84, 0.4, 0.7)
        borderWidth: 1.5

        Column {
            id: column
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 32 }
            spacing: 16
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 76; height: 76; radius: 38
                color: "#30D158"
                Icon { anchors.centerIn: parent; width: 40; height: 40; size: 40; name: "check"; color: "white"; strokeWidth: 3 }
            }
            PlainText {
                objectName: "loginSuccessTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Sesión Iniciada"
                font.pixelSize: 26
                font.weight: Font.Bold
            }
            PlainText {
                objectName: "loginSuccessText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: view.text
                color: Qt.rgba(1, 1, 1, 0.72)
                font.pixelSize: 16
            }
        }
    }
}
