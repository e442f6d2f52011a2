import QtQuick
import Kavro

// A shelf's scroll arrow: a glass circle with a chevron, over the row it scrolls.
Pressable {
    id: button
    property string icon: "chevron-right"
    // What lies under the button, blurred into its glass.
    property Item glassSource: null
    property real splashRadius: 24

    width: 2 * splashRadius
    height: 2 * splashRadius
    cornerRadius: splashRadius

    GlassPanel {
        anchors.fill: parent
        radius: button.splashRadius
        source: button.visible ? button.glassSource : null
        tint: Qt.rgba(1, 1, 1, 0.12)
        borderColor: Qt.rgba(1, 1, 1, 0.25)
        borderWidth: 0.8
        shadowColor: Qt.rgba(0, 0, 0, 0.45)
        shadowBlur: 7
        shadowSpread: 0.1
        shadowOffsetY: 0
    }
    Rectangle {
        anchors.fill: parent
        radius: button.splashRadius
        color: "white"
        opacity: button.pressed ? 0.18 : 0
        Behavior on opacity { NumberAnimation { duration: 120 } }
    }
    Icon {
        anchors.centerIn: parent
        name: button.icon
        size: 24
        color: "white"
    }
}
