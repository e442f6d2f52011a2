import QtQuick
import Kavro

// "¿Necesitas una cuenta? Créala en @bot", after an info icon.
Item {
    id: line
    property string text
    property bool centred: false
    implicitHeight: Math.max(label.implicitHeight, 18)

    Row {
        spacing: 8
        x: line.centred ? (line.width - width) / 2 : 0
        width: Math.min(implicitWidth, line.width)
        Icon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; size: 16; name: "info"; color: Qt.rgba(1, 1, 1, 0.5) }
        PlainText {
            id: label
            objectName: "loginAccountHint"
            width: Math.min(implicitWidth, line.width - 24)
            wrapMode: Text.WordWrap
            text: line.text
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 13
        }
    }
}
