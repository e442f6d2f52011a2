import QtQuick
import Kavro

// "Reanudando desde 12:34": a small translucent pill near the top while the resume seek is new.
Rectangle {
    id: toast
    objectName: "resumeToast"
    property string text
    visible: text !== ""
    anchors.horizontalCenter: parent.horizontalCenter
    y: 76
    width: row.implicitWidth + 32
    height: row.implicitHeight + 18
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.6)
    border.color: Qt.rgba(1, 1, 1, 0.16)
    border.width: 0.8
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Icon { anchors.verticalCenter: parent.verticalCenter; width: 15; height: 15; size: 15; name: "history"; color: "white" }
        PlainText {
            objectName: "resumeToastText"
            anchors.verticalCenter: parent.verticalCenter
            text: toast.text
            color: "white"
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
