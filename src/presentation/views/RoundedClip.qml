import QtQuick
import Kavro

// Shows its children clipped to a rounded rectangle (an item's own `clip` is square). They are
// drawn into one texture, redrawn only when they change (a poster's fade-in, a hover), and the
// texture is shown as one rounded polygon: scrolling costs what a plain picture costs. With
// `layered` false there is no texture and the children round themselves.
Item {
    id: root

    default property alias content: drawn.data
    property real radius: 0
    // False: no texture; the children draw themselves rounded (a picture with its own radius,
    // rectangles with theirs). Nothing is redrawn into a layer while they change (a fade, a
    // shimmer): what draws many cards at once wants that.
    property bool layered: true
    // What the children draw, for glass over them (a GlassBackdrop's sourceItem).
    readonly property Item drawing: drawn

    Item {
        id: drawn
        anchors.fill: parent
    }

    // The children are hidden from the window but still drawn into this texture; a change
    // under them (a picture arriving after the first frame) redraws it. Made only when layered
    // (a grid of unlayered cards would carry two idle items per card).
    Loader {
        anchors.fill: parent
        active: root.layered
        sourceComponent: Item {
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
    }
}
