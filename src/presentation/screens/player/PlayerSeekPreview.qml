import QtQuick
import Kavro

// The seek-bar preview: a small picture of the video at the pointed time (once the second
// player has it) with the time under it; the time alone until then.
Column {
    id: bubble
    objectName: "seekPreview"
    property PlayerScreenState screenState
    readonly property real pictureWidth: 160
    spacing: 6

    Rectangle {
        objectName: "seekPreviewFrame"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: picture.hasPicture
        width: bubble.pictureWidth + 4
        height: bubble.pictureWidth / picture.aspectRatio + 4
        radius: 8
        color: "black"
        border.color: Qt.rgba(1, 1, 1, 0.7)
        border.width: 2
        SeekPreviewImage {
            id: picture
            objectName: "seekPreviewPicture"
            anchors.fill: parent
            anchors.margins: 2
            previewer: bubble.screenState ? bubble.screenState.previewer : null
            bucket: bubble.screenState ? bubble.screenState.previewBucket : -1
        }
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: time.implicitWidth + 16
        height: time.implicitHeight + 8
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.75)
        PlainText {
            id: time
            objectName: "seekPreviewTime"
            anchors.centerIn: parent
            text: bubble.screenState ? bubble.screenState.previewTimeText : ""
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
}
