import QtQuick
import Kavro

// The seek bar: the whole track, the buffered part, the played part and the thumb. Dragging
// (or a click) reports startDrag / moveDrag / endDrag with the fraction under the pointer;
// hovering (and dragging) reports where the pointer is, for the preview.
Item {
    id: bar
    objectName: "playerSeekBar"
    property real value: 0
    property real buffered: 0
    property real trackHeight: 4
    property real thumbRadius: 7
    signal dragStarted(real value)
    signal dragMoved(real value)
    signal dragEnded(real value)
    signal hoverMoved(real value)
    signal hoverEnded()

    implicitHeight: 28
    readonly property real trackLeft: thumbRadius
    readonly property real trackWidth: Math.max(0, width - 2 * thumbRadius)
    function fractionAt(x) { return trackWidth > 0 ? Math.max(0, Math.min(1, (x - trackLeft) / trackWidth)) : 0 }

    Rectangle {
        id: track
        x: bar.trackLeft
        width: bar.trackWidth
        height: bar.trackHeight
        radius: height / 2
        anchors.verticalCenter: parent.verticalCenter
        color: Qt.rgba(1, 1, 1, 0.16)
        Rectangle {
            objectName: "seekBuffered"
            width: Math.min(track.width, Math.max(0, bar.buffered) * track.width)
            visible: bar.buffered > 0 && width > 0
            height: parent.height
            radius: parent.radius
            color: Qt.rgba(1, 1, 1, 0.32)
        }
        Rectangle {
            objectName: "seekPlayed"
            width: Math.min(track.width, Math.max(0, bar.value) * track.width)
            visible: width > 0
            height: parent.height
            radius: parent.radius
            color: "white"
        }
    }
    Rectangle {
        objectName: "seekHalo"
        visible: area.pressed
        width: 28; height: 28; radius: 14
        x: bar.trackLeft + bar.value * bar.trackWidth - 14
        anchors.verticalCenter: parent.verticalCenter
        color: Qt.rgba(1, 1, 1, 0.18)
    }
    Rectangle {
        objectName: "seekThumb"
        width: 2 * bar.thumbRadius; height: width; radius: bar.thumbRadius
        x: bar.trackLeft + bar.value * bar.trackWidth - bar.thumbRadius
        anchors.verticalCenter: parent.verticalCenter
        color: "white"
        layer.enabled: false
    }
    MouseArea {
        id: area
        anchors.fill: parent
        preventStealing: true
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onPressed: (mouse) => bar.dragStarted(bar.fractionAt(mouse.x))
        onPositionChanged: (mouse) => {
            if (pressed)
                bar.dragMoved(bar.fractionAt(mouse.x))
            bar.hoverMoved(bar.fractionAt(mouse.x))
        }
        onReleased: (mouse) => {
            bar.dragEnded(bar.fractionAt(mouse.x))
            if (!containsMouse)
                bar.hoverEnded()
        }
        onExited: if (!pressed) bar.hoverEnded()
        onCanceled: {
            bar.dragEnded(bar.value)
            bar.hoverEnded()
        }
    }
}
