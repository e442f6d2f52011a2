import QtQuick
import Qt5Compat.GraphicalEffects

// Paints its shapes in a base colour with a lighter, slightly tilted band sweeping left to
// right across them, only where the shapes painted (their alpha). One sweep animation drives
// everything inside, however many shapes. The band's colours replace the shapes' own colours
// (source-atop): only how opaque a shape is shows, so containers are translucent and the
// shapes inside them opaque.
Item {
    id: root

    default property alias shapes: shapeLayer.data
    property int period: 1400
    property color baseColor: "#141418"
    property color highlightColor: "#282832"
    // Position of the band, 0 to 1; it jumps back to 0 at the end of each period.
    property real t: 0
    property bool running: true
    readonly property bool animating: sweep.running

    objectName: "appleTvShimmer"

    NumberAnimation on t {
        id: sweep
        from: 0; to: 1
        duration: root.period
        loops: Animation.Infinite
        running: root.running && root.visible
    }

    Item {
        id: shapeLayer
        anchors.fill: parent
        visible: false
    }

    LinearGradient {
        anchors.fill: parent
        source: shapeLayer
        // Alignment (-2, -0.4) to (2, 0.4) of the box.
        start: Qt.point(-0.5 * width, 0.3 * height)
        end: Qt.point(1.5 * width, 0.7 * height)
        gradient: Gradient {
            GradientStop { position: Math.max(0, Math.min(1, root.t - 0.35)); color: root.baseColor }
            GradientStop { position: Math.max(0, Math.min(1, root.t)); color: root.highlightColor }
            GradientStop { position: Math.max(0, Math.min(1, root.t + 0.35)); color: root.baseColor }
        }
    }
}
