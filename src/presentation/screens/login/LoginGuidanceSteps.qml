import QtQuick
import Kavro

// The three numbered steps of the shown method.
Column {
    id: steps
    property var steps: []
    spacing: 14

    Repeater {
        model: steps.steps
        delegate: Row {
            required property string modelData
            required property int index
            objectName: "loginStep" + index
            spacing: 12
            Rectangle {
                width: 26; height: 26; radius: 13
                color: Qt.rgba(1, 1, 1, 0.1)
                border.width: 0.8
                border.color: Qt.rgba(1, 1, 1, 0.22)
                PlainText {
                    anchors.centerIn: parent
                    text: index + 1
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
            }
            PlainText {
                objectName: "loginStepText" + index
                width: steps.width - 38
                anchors.verticalCenter: parent.verticalCenter
                wrapMode: Text.WordWrap
                text: modelData
                color: Qt.rgba(1, 1, 1, 0.78)
                font.pixelSize: 14
                lineHeight: 1.2
            }
        }
    }
}
