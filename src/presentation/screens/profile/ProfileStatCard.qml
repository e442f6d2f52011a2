import QtQuick
import Kavro

// One daily-limit card: icon, number (scaled down to fit) and label; red when highlighted.
GlassPanel {
    id: card
    property string icon
    property string value
    property string label
    property bool highlighted: false

    height: 104
    radius: 18
    tint: card.highlighted ? Qt.rgba(1, 0.27, 0.23, 0.1) : Qt.rgba(1, 1, 1, 0.06)
    borderColor: card.highlighted ? "#FF453A" : Qt.rgba(1, 1, 1, 0.12)
    borderWidth: card.highlighted ? 1.2 : 0.8

    Column {
        anchors.centerIn: parent
        width: parent.width - 24
        spacing: 6
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 20; height: 20; size: 20
            name: card.icon
            color: card.highlighted ? "#FF453A" : "#64D2FF"
        }
        PlainText {
            objectName: "statValue"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: card.value
            color: card.highlighted ? "#FF453A" : "white"
            font.pixelSize: 26
            font.weight: Font.Bold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 12
        }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: card.label
            color: "#8E8E93"
            font.pixelSize: 12
        }
    }
}
