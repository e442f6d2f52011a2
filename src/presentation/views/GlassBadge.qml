import QtQuick
import Kavro

// A small glass pill with one line of capitals over a picture (a card's type or seasons, the
// billboard's "3 TEMPORADAS"). Give it the `backdrop` of the picture it sits on; without one it
// is the tint alone. Built straight on the fill rather than on a GlassPanel (no shadow, no blur
// of its own): cards carry one or two each, and a grid makes dozens of cards at once.
Item {
    id: badge
    property GlassBackdrop backdrop: null
    property alias text: label.text
    property real fontSize: 9
    property int fontWeight: Font.ExtraBold
    property real letterSpacing: 0.8
    property real paddingH: 7
    property real paddingV: 3
    property real radius: 0
    property color tint: Qt.rgba(0, 0, 0, 0.55)
    property color borderColor: Qt.rgba(1, 1, 1, 0.22)
    property real borderWidth: 0.8
    readonly property bool blurred: backdrop !== null && backdrop.sourceItem !== null

    width: label.implicitWidth + 2 * paddingH
    height: label.implicitHeight + 2 * paddingV

    GlassFill {
        objectName: "glassFill"
        anchors.fill: parent
        visible: badge.blurred
        radius: badge.radius
        source: badge.blurred ? badge.backdrop.blurred : null
        sourceArea: badge.blurred ? badge.backdrop.area : null
    }

    Rectangle {
        anchors.fill: parent
        radius: badge.radius
        color: badge.tint
        border.color: badge.borderColor
        border.width: badge.borderWidth
        antialiasing: true
    }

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
