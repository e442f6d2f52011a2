import QtQuick
import Kavro

// A round glass button with one icon (back buttons, search). Given a `backdrop` it blurs what
// lies beneath (see GlassPanel); otherwise it shows its tint alone.
Pressable {
    id: button
    property string icon
    property real iconSize: 18
    property GlassBackdrop backdrop: null

    width: 38
    height: 38
    cornerRadius: width / 2

    GlassPanel {
        anchors.fill: parent
        backdrop: button.backdrop
        radius: button.cornerRadius
        tint: button.hovered || button.activeFocus ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.45)
        Behavior on tint { ColorAnimation { duration: 140 } }
    }
    Icon {
        anchors.centerIn: parent
        width: button.iconSize; height: button.iconSize; size: button.iconSize
        name: button.icon
        color: "white"
    }
}
