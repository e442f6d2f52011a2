import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// A profile avatar preset: a circle filled with its gradient (top-left to bottom-right) and its
// white stroke icon, over a glow in its first colour.
Item {
    id: avatar
    property profileAvatarPreset preset
    property real diameter: 100
    property real glow: 0.35
    property real borderWidth: 1
    property color borderColor: Qt.rgba(1, 1, 1, 0.15)

    width: diameter
    height: diameter

    RectangularGlow {
        anchors.fill: disc
        glowRadius: avatar.diameter * 0.16
        cornerRadius: disc.radius + glowRadius
        color: avatar.preset.colors.length > 0 ? avatar.preset.colors[0] : "transparent"
        opacity: avatar.glow
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        rotation: 45
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: avatar.preset.colors.length > 0 ? avatar.preset.colors[0] : "#444" }
            GradientStop { position: 0.5; color: avatar.preset.colors.length > 1 ? avatar.preset.colors[1] : "#333" }
            GradientStop { position: 1; color: avatar.preset.colors.length > 2 ? avatar.preset.colors[2] : "#222" }
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: avatar.borderWidth
        border.color: avatar.borderColor
        Behavior on border.width { NumberAnimation { duration: 160 } }
    }
    Icon {
        anchors.centerIn: parent
        width: avatar.diameter * 0.42; height: width; size: width
        name: avatar.preset.icon
        color: "white"
    }
}
