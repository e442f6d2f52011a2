import QtQuick
import QtQuick.Shapes
import Kavro

// A circular progress indicator: a three-quarter arc turning forever while visible.
Item {
    id: spinner
    property real size: 36
    property real strokeWidth: 3
    property color color: AppleTvTheme.darkTheme.primary
    implicitWidth: size
    implicitHeight: size

    Shape {
        id: arc
        anchors.fill: parent
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: spinner.color
            strokeWidth: spinner.strokeWidth
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            PathAngleArc {
                centerX: spinner.width / 2; centerY: spinner.height / 2
                radiusX: (spinner.width - spinner.strokeWidth) / 2
                radiusY: (spinner.height - spinner.strokeWidth) / 2
                startAngle: 0; sweepAngle: 270
            }
        }
        RotationAnimator on rotation {
            from: 0; to: 360; duration: 1000; loops: Animation.Infinite; running: spinner.visible
        }
    }
}
