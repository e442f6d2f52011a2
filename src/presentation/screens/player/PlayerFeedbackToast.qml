import QtQuick
import Kavro

// The feedback of a key or button: centred, dark, white bold text; a new text replaces the old.
Rectangle {
    id: toast
    objectName: "feedbackToast"
    property string text
    visible: text !== ""
    anchors.centerIn: parent
    width: label.implicitWidth + 48
    height: label.implicitHeight + 28
    radius: 14
    color: Qt.rgba(0, 0, 0, 0.72)
    border.color: Qt.rgba(1, 1, 1, 0.12)
    border.width: 0.8
    PlainText {
        id: label
        objectName: "feedbackText"
        anchors.centerIn: parent
        text: toast.text
        font.pixelSize: 18
        font.weight: Font.Bold
    }
}
