import QtQuick
import Kavro

// The shared controls side by side, each counting its activations.
Rectangle {
    width: 640
    height: 360
    color: "black"
    property int solidClicks: 0
    property int outlinedClicks: 0
    property int roundClicks: 0
    property int cardClicks: 0

    Row {
        x: 40; y: 60
        spacing: 24
        KavroButton {
            objectName: "solidButton"
            style: KavroButton.Solid
            text: "Obtener Plus"
            onClicked: solidClicks += 1
        }
        KavroButton {
            objectName: "outlinedButton"
            text: "Seleccionar Plan"
            icon: "check"
            onClicked: outlinedClicks += 1
        }
        GlassCircleButton {
            objectName: "roundButton"
            icon: "arrow-left"
            accessibleName: "Volver"
            onClicked: roundClicks += 1
        }
        PressableCard {
            objectName: "card"
            width: 120; height: 180
            accessibleName: "Película de prueba"
            onClicked: cardClicks += 1
            Rectangle { anchors.fill: parent; radius: 14; color: "#2A2A33" }
        }
    }
    KavroButton {
        objectName: "disabledButton"
        x: 40; y: 280
        enabled: false
        text: "No disponible"
    }
}
