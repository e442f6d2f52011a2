import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// A viewer profile's avatar: its preset's gradient disc with the preset's icon in white, a
// ring (white and thicker when selected, light blue for a kids profile) and a coloured shadow.
Item {
    id: avatar
    objectName: "profileAvatar"
    property accountProfile profile
    property real size: 38
    property bool isSelected: false
    readonly property profileAvatarLook look: BrandMetrics.profileAvatarLook(profile, size, isSelected)

    width: size
    height: size

    RectangularGlow {
        objectName: "profileAvatarShadow"
        x: -avatar.look.shadowSpread
        y: avatar.look.shadowOffsetY - avatar.look.shadowSpread
        width: avatar.size + 2 * avatar.look.shadowSpread
        height: width
        glowRadius: avatar.look.shadowBlur
        spread: 0
        cornerRadius: width / 2 + glowRadius
        color: avatar.look.shadowColor
    }
    Rectangle { id: disc; anchors.fill: parent; radius: width / 2; visible: false }
    LinearGradient {
        anchors.fill: parent
        source: disc
        start: Qt.point(0, 0)
        end: Qt.point(width, height)
        gradient: Gradient {
            GradientStop { position: 0; color: avatar.look.colors[0] }
            GradientStop { position: 0.5; color: avatar.look.colors[1] }
            GradientStop { position: 1; color: avatar.look.colors[2] }
        }
    }
    Icon {
        objectName: "profileAvatarIcon"
        anchors.centerIn: parent
        width: avatar.look.iconSize; height: avatar.look.iconSize; size: avatar.look.iconSize
        name: avatar.look.icon
        color: "white"
    }
    Rectangle {
        objectName: "profileAvatarRing"
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.color: avatar.look.borderColor
        border.width: avatar.look.borderWidth
        antialiasing: true
        Behavior on border.width { NumberAnimation { duration: 180 } }
    }
}
