import QtQuick
import Kavro

// "NIÑOS" next to a kids profile's name.
Rectangle {
    width: label.implicitWidth + 12
    height: 18
    radius: 6
    color: Qt.rgba(0.39, 0.82, 1, 0.18)
    PlainText {
        id: label
        anchors.centerIn: parent
        text: "NIÑOS"
        color: "#64D2FF"
        font.pixelSize: 10
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.6
    }
}
