import QtQuick
import Kavro

// A small frosted label over a picture ("3 TEMPORADAS"). Give it the `backdrop` of the picture
// it sits on (see GlassPanel); without one it shows its tint alone.
GlassPanel {
    id: badge
    property string text
    width: label.implicitWidth + 12
    height: label.implicitHeight + 4
    radius: 5
    tint: Qt.rgba(1, 1, 1, 0.1)
    borderColor: Qt.rgba(1, 1, 1, 0.2)
    borderWidth: 0.8

    PlainText {
        id: label
        objectName: "badgeText"
        anchors.centerIn: parent
        text: badge.text
        color: "white"
        font.pixelSize: 10
        font.weight: Font.Bold
        font.letterSpacing: 0.5
    }
}
