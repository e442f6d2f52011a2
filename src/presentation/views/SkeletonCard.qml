import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// A poster-shaped placeholder; it does not animate by itself (the enclosing shimmer does).
Item {
    id: card

    property real radius: 14

    implicitWidth: 120
    implicitHeight: SkeletonLayout.cardHeight(width)

    RectangularGlow {
        x: 0; y: 4
        width: card.width; height: card.height
        glowRadius: 7
        spread: 0
        cornerRadius: card.radius + glowRadius
        color: "#59000000"
    }

    Rectangle {
        anchors.fill: parent
        radius: card.radius
        color: "#18181F"
        border.width: 0.8
        border.color: "#1AFFFFFF"
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Math.min(36, card.height)
        radius: card.radius
        gradient: Gradient {
            GradientStop { position: 0; color: "#14FFFFFF" }
            GradientStop { position: 1; color: "#00FFFFFF" }
        }
    }

    Column {
        anchors { left: parent.left; leftMargin: 10; bottom: parent.bottom; bottomMargin: 12 }
        spacing: 6
        Rectangle { width: card.width * 0.75; height: 10; radius: 5; color: "#24FFFFFF" }
        Rectangle { width: card.width * 0.45; height: 8; radius: 4; color: "#14FFFFFF" }
    }
}
