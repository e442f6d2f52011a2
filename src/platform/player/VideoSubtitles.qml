import QtQuick
import Kavro

// The subtitle line over the video: white 32 px regular text, line height 1.4, centred on a
// translucent black box, 16 px from the sides and 24 px from the bottom; all of it scaled down by
// `sizeFactor` in a small window.
Item {
    id: root
    property string text
    property real sizeFactor: 1
    anchors.fill: parent

    Rectangle {
        objectName: "subtitleBox"
        visible: root.text.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Math.round(24 * root.sizeFactor)
        width: line.width
        height: line.height
        color: "#AA000000"

        PlainText {
            id: line
            objectName: "subtitleLine"
            // The extra line height sits below each line; half of it goes on top instead.
            y: Math.round(font.pixelSize * (lineHeight - 1) / 2)
            width: Math.min(implicitWidth, Math.max(0, root.width - Math.round(32 * root.sizeFactor)))
            text: root.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Math.round(32 * root.sizeFactor)
            font.weight: Font.Normal
            lineHeight: 1.4
            lineHeightMode: Text.ProportionalHeight
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }
    }
}
