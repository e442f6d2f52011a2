import QtQuick
import Kavro

// A small glass pill with one line of capitals over a picture (a card's type or seasons, the
// billboard's "3 TEMPORADAS"). Give it the `backdrop` of the picture it sits on (see GlassPanel).
GlassPanel {
    id: badge
    property alias text: label.text
    property real fontSize: 9
    property int fontWeight: Font.ExtraBold
    property real letterSpacing: 0.8
    property real paddingH: 7
    property real paddingV: 3

    width: label.implicitWidth + 2 * paddingH
    height: label.implicitHeight + 2 * paddingV
    tint: Qt.rgba(0, 0, 0, 0.55)
    borderColor: Qt.rgba(1, 1, 1, 0.22)
    borderWidth: 0.8

    PlainText {
        id: label
        objectName: "badgeText"
        x: badge.paddingH
        y: badge.paddingV
        font.pixelSize: badge.fontSize
        font.weight: badge.fontWeight
        font.letterSpacing: badge.letterSpacing
    }
}
