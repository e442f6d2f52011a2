import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// A text button, optionally with an icon. Styles: Solid (white, black text: the main action),
// Outlined (translucent with a light border), Accent (the theme's blue), Destructive (red, for
// the confirming button of a deletion), Glass (dark glass, as the pieces of a bar) and Frosted
// (light glass). The glass styles blur what lies beneath when given a `backdrop` (see
// GlassPanel), else they show their tint alone. While `busy` a small spinner replaces the icon
// and the label, and the button cannot be activated.
Pressable {
    id: button
    enum Style { Solid, Outlined, Accent, Glass, Frosted, Destructive }
    property int style: KavroButton.Outlined
    property string text
    property string icon
    property real fontSize: 15
    property int fontWeight: Font.DemiBold
    property real iconSize: 18
    property real horizontalPadding: 20
    property GlassBackdrop backdrop: null
    // A soft shadow under the button.
    property bool elevated: false
    property bool busy: false
    // A page's own colours for a button outside the styles ("Ver Planes" in gold): a fill that
    // is not transparent replaces the style's, and the label and icon colour can be set.
    property color fillColor: "transparent"
    property color labelColor: style === KavroButton.Solid ? "black" : "white"
    // The Outlined style's edge (red on a sign-out button).
    property color borderColor: Qt.rgba(1, 1, 1, 0.22)
    readonly property bool glass: style === KavroButton.Glass || style === KavroButton.Frosted

    implicitWidth: row.implicitWidth + 2 * horizontalPadding
    implicitHeight: 46
    cornerRadius: 14
    accessibleName: text
    enabled: !busy
    opacity: busy ? 1 : (enabled ? 1 : 0.45)

    scale: pressed ? 0.98 : 1
    Behavior on scale { NumberAnimation { duration: 120 } }

    RectangularGlow {
        visible: button.elevated
        anchors.fill: parent
        anchors.topMargin: 3
        anchors.bottomMargin: -3
        glowRadius: 8
        spread: 0
        cornerRadius: button.cornerRadius + glowRadius
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    Rectangle {
        visible: !button.glass
        anchors.fill: parent
        radius: button.cornerRadius
        color: button.fillColor.a > 0 ? (button.hovered || button.activeFocus ? Qt.lighter(button.fillColor, 1.12) : button.fillColor)
             : button.style === KavroButton.Solid ? (button.pressed ? "#DDDDDD" : "white")
             : button.style === KavroButton.Accent ? (button.hovered ? Qt.lighter(AppleTvTheme.darkTheme.primary, 1.15) : AppleTvTheme.darkTheme.primary)
             : button.style === KavroButton.Destructive ? (button.hovered ? "#FF5A4F" : "#FF3B30")
             : (button.hovered || button.activeFocus ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.08))
        border.width: button.style === KavroButton.Outlined ? 1 : 0
        border.color: button.borderColor
        Behavior on color { ColorAnimation { duration: 140 } }
    }
    GlassPanel {
        visible: button.glass
        anchors.fill: parent
        backdrop: button.glass ? button.backdrop : null
        radius: button.cornerRadius
        tint: button.style === KavroButton.Frosted
              ? (button.hovered || button.activeFocus ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(1, 1, 1, 0.12))
              : (button.hovered || button.activeFocus ? Qt.rgba(1, 1, 1, 0.2) : Qt.rgba(0, 0, 0, 0.45))
        borderColor: button.style === KavroButton.Frosted ? Qt.rgba(1, 1, 1, 0.25) : Qt.rgba(1, 1, 1, 0.18)
        borderWidth: button.style === KavroButton.Frosted ? 1 : 0.8
        Behavior on tint { ColorAnimation { duration: 140 } }
    }
    Icon {
        objectName: "buttonSpinner"
        visible: button.busy
        anchors.centerIn: parent
        width: 20; height: 20; size: 20
        name: "loader-circle"
        color: button.labelColor
        RotationAnimation on rotation { from: 0; to: 360; duration: 900; loops: Animation.Infinite; running: button.busy }
    }
    Row {
        id: row
        visible: !button.busy
        anchors.centerIn: parent
        spacing: 8
        Icon {
            visible: button.icon !== ""
            anchors.verticalCenter: parent.verticalCenter
            width: button.iconSize; height: button.iconSize; size: button.iconSize
            name: button.icon
            color: button.labelColor
        }
        PlainText {
            objectName: "buttonLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            color: button.labelColor
            font.pixelSize: button.fontSize
            font.weight: button.fontWeight
        }
    }
}
