import QtQuick
import Kavro

// Shows its children clipped to a rounded rectangle (an item's own `clip` is square). They are
// drawn into one texture, redrawn only when they change (a poster's fade-in, a hover), and the
// texture is shown as one rounded polygon: scrolling costs what a plain picture costs.
Item {
    id: root

    default property alias content: drawn.data
    property real radius: 0
    // What the children draw, for glass over them (a GlassBackdrop's sourceItem).
    readonly property Item drawing: drawn

    Item {
        id: drawn
        anchors.fill: parent
    }

    // The children are hidden from the window but still drawn into this texture; a change
    // under them (a picture arriving after the first frame) redraws it.
    ShaderEffectSource {
        id: texture
        anchors.fill: parent
        sourceItem: drawn
        hideSource: true
        visible: false
        smooth: true
    }

    GlassFill {
        anchors.fill: parent
        radius: root.radius
        source: texture
        sourceArea: drawn
    }
}
