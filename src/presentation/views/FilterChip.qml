import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// A filter pill (genres of the catalog, kinds of search): white with black bold text when
// selected, else translucent with a faint border. Given a `backdrop`, its glass blurs what lies
// beneath; otherwise it shows its tint alone. Reports clicked(); the page decides.
Pressable {
    id: chip
    property string text
    property bool selected: false
    property GlassBackdrop backdrop: null
    property real paddingH: 20
    property real paddingV: 9
    property real radius: 20
    property int duration: 250
    property bool glow: true
    property int selectedWeight: Font.Bold

    implicitWidth: label.implicitWidth + 2 * paddingH
    implicitHeight: label.implicitHeight + 2 * paddingV
    cornerRadius: radius
    accessibleName: text

    RectangularGlow {
        anchors.fill: parent
        visible: chip.glow
        opacity: chip.selected ? 1 : 0
        glowRadius: 8
        spread: 0.1
        color: Qt.rgba(1, 1, 1, 0.25)
        cornerRadius: chip.radius + glowRadius
        Behavior on opacity { NumberAnimation { duration: chip.duration; easing.type: Easing.OutCubic } }
    }
    GlassPanel {
        anchors.fill: parent
        backdrop: chip.backdrop
        radius: chip.radius
        tint: chip.selected ? "white" : chip.hovered ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.08)
        borderColor: chip.selected ? "white" : Qt.rgba(1, 1, 1, 0.16)
        Behavior on tint { ColorAnimation { duration: chip.duration; easing.type: Easing.OutCubic } }
        Behavior on borderColor { ColorAnimation { duration: chip.duration; easing.type: Easing.OutCubic } }
    }
    PlainText {
        id: label
        objectName: "chipLabel"
        anchors.centerIn: parent
        text: chip.text
        color: chip.selected ? "black" : "white"
        font.pixelSize: 13
        font.letterSpacing: -0.2
        font.weight: chip.selected ? chip.selectedWeight : Font.Medium
        Behavior on color { ColorAnimation { duration: chip.duration; easing.type: Easing.OutCubic } }
    }
}
