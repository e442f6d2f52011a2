import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// The brand: the icon followed by "KAVRO", or the full logo picture. A gradient circle with a
// play mark stands in while a picture loads or when it cannot be drawn.
Row {
    id: logo
    objectName: "kavroLogo"
    property real size: 38
    property bool showText: true
    readonly property real textSize: BrandMetrics.logoTextSize(size)
    spacing: 8

    Item {
        width: logo.size
        height: logo.size
        anchors.verticalCenter: parent.verticalCenter

        Image {
            id: picture
            objectName: "logoPicture"
            anchors.fill: parent
            source: logo.showText ? "qrc:/Kavro/images/icon.svg" : "qrc:/Kavro/images/logo.svg"
            sourceSize: Qt.size(logo.size * 2, logo.size * 2)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            smooth: true
            visible: status === Image.Ready && !logo.showText
        }
        // The icon picture is drawn in white (it paints with currentColor).
        Icon {
            id: iconPicture
            anchors.fill: parent
            size: logo.size
            source: "qrc:/Kavro/images/icon.svg"
            color: "white"
            visible: logo.showText && valid
        }

        Item {
            objectName: "logoFallback"
            anchors.fill: parent
            visible: logo.showText ? !iconPicture.valid : picture.status !== Image.Ready
            Rectangle { id: disc; anchors.fill: parent; radius: width / 2; visible: false }
            LinearGradient {
                anchors.fill: parent
                source: disc
                start: Qt.point(0, 0)
                end: Qt.point(width, height)
                gradient: Gradient {
                    GradientStop { position: 0; color: "#007AFF" }
                    GradientStop { position: 1; color: "#64D2FF" }
                }
            }
            Icon {
                anchors.centerIn: parent
                size: logo.size * 0.52
                width: size; height: size
                name: "play"
                color: "white"
            }
        }
    }

    PlainText {
        visible: logo.showText
        anchors.verticalCenter: parent.verticalCenter
        text: "KAVRO"
        color: "white"
        font.pixelSize: logo.textSize
        font.weight: Font.Black
        font.letterSpacing: 1.6
    }
}
