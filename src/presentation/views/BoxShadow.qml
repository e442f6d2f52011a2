import QtQuick
import Qt5Compat.GraphicalEffects

// A soft shadow or glow behind the rounded box it is placed in (a child filling its parent),
// given as a blur length, a spread and a downward offset in pixels.
RectangularGlow {
    property real blur: 10
    property real grow: 0
    property real offsetY: 0
    property real boxRadius: 0

    x: -grow
    y: offsetY - grow
    width: parent.width + 2 * grow
    height: parent.height + 2 * grow
    glowRadius: blur / 2
    cornerRadius: boxRadius + grow + glowRadius
    visible: opacity > 0 && color.a > 0
}
