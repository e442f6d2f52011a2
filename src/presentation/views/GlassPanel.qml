import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// A glass piece: what lies beneath it, blurred, inside its rounded shape, under a tint and a
// border, with an optional soft shadow. Bars, chips, badges, buttons and dialogs draw their
// content on it (children go inside, above the tint).
//
//   shared      backdrop: a GlassBackdrop over the region; any number of pieces, one blur
//   standalone  source: the item beneath; the piece keeps a blur of its own
//   neither     the tint alone (what the piece looks like before its page gives it a backdrop)
Item {
    id: panel

    default property alias content: contentLayer.data

    property GlassBackdrop backdrop: null
    property Item source: null
    // Standalone only (see GlassBackdrop.blurRadius and .resolution); a shared piece blurs as
    // its backdrop does.
    property real blurRadius: 32
    property real blurResolution: 1

    property real radius: 0
    property color tint: Qt.rgba(0, 0, 0, 0.45)
    property color borderColor: Qt.rgba(1, 1, 1, 0.18)
    property real borderWidth: 0.8
    // No shadow while the colour is transparent.
    property color shadowColor: "transparent"
    property real shadowBlur: 12
    property real shadowSpread: 0
    property real shadowOffsetY: 4

    readonly property GlassBackdrop activeBackdrop: backdrop ? backdrop : ownBackdrop.item
    readonly property bool blurred: activeBackdrop !== null && activeBackdrop.sourceItem !== null

    Loader {
        active: panel.shadowColor.a > 0
        y: panel.shadowOffsetY
        width: panel.width
        height: panel.height
        sourceComponent: RectangularGlow {
            objectName: "glassShadow"
            glowRadius: panel.shadowBlur
            spread: panel.shadowSpread
            color: panel.shadowColor
            cornerRadius: panel.radius + panel.shadowBlur
        }
    }

    Loader {
        id: ownBackdrop
        anchors.fill: parent
        active: panel.backdrop === null && panel.source !== null
        sourceComponent: GlassBackdrop {
            sourceItem: panel.source
            blurRadius: panel.blurRadius
            resolution: panel.blurResolution
        }
    }

    GlassFill {
        objectName: "glassFill"
        anchors.fill: parent
        visible: panel.blurred
        radius: panel.radius
        source: panel.blurred ? panel.activeBackdrop.blurred : null
        sourceArea: panel.blurred ? panel.activeBackdrop.area : null
    }

    Rectangle {
        anchors.fill: parent
        radius: panel.radius
        color: panel.tint
        border.color: panel.borderColor
        border.width: panel.borderWidth
        antialiasing: true
    }

    Item {
        id: contentLayer
        anchors.fill: parent
    }
}
