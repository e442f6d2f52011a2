import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// "Código QR" · "Código TV" · "Token Directo": a glass bar whose white pill slides to the
// chosen segment.
GlassPanel {
    id: control
    objectName: "loginSegments"
    property Item backdropSource: null
    property int selected: 0
    signal chosen(int index)

    readonly property var labels: ["Código QR", "Código TV", "Token Directo"]
    readonly property var icons: ["qr-code", "tv", "key"]
    readonly property real segmentWidth: (width - 8) / 3

    source: backdropSource
    height: 50
    radius: 25
    tint: Qt.rgba(1, 1, 1, 0.07)
    borderColor: Qt.rgba(1, 1, 1, 0.14)

    RectangularGlow {
        x: pill.x; y: pill.y + 2
        width: pill.width; height: pill.height
        glowRadius: 8
        cornerRadius: pill.radius + 8
        color: Qt.rgba(0, 0, 0, 0.35)
    }
    Rectangle {
        id: pill
        objectName: "loginSegmentPill"
        x: 4 + control.selected * control.segmentWidth
        y: 4
        width: control.segmentWidth
        height: control.height - 8
        radius: height / 2
        color: "white"
        Behavior on x { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }

    Row {
        x: 4; y: 4
        Repeater {
            model: 3
            delegate: Pressable {
                id: segment
                required property int index
                readonly property bool isSelected: control.selected === index
                objectName: "loginSegment" + index
                width: control.segmentWidth
                height: control.height - 8
                cornerRadius: height / 2
                accessibleName: control.labels[index]
                onClicked: control.chosen(index)
                Row {
                    anchors.centerIn: parent
                    spacing: 7
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16; height: 16; size: 16
                        name: control.icons[segment.index]
                        color: segment.isSelected ? "black" : Qt.rgba(1, 1, 1, 0.6)
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: control.labels[segment.index]
                        color: segment.isSelected ? "black" : Qt.rgba(1, 1, 1, 0.6)
                        font.pixelSize: 14
                        font.weight: segment.isSelected ? Font.Bold : Font.Medium
                        Behavior on color { ColorAnimation { duration: 200 } }
                    }
                }
            }
        }
    }
}
