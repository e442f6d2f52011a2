import QtQuick
import Kavro

// The ring drawn around whatever holds the keyboard focus.
Rectangle {
    property real radiusOf: 12
    property real gap: 3
    anchors.fill: parent
    anchors.margins: -gap
    radius: radiusOf + gap
    color: "transparent"
    border.width: 2
    border.color: Qt.rgba(1, 1, 1, 0.92)
    opacity: visible ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 120 } }
}
