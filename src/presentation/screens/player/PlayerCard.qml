import QtQuick
import Kavro

// A blocking card of the player page: a blurred glass card with a round badge, a heading, a
// message and two buttons. Reports the buttons; the page decides.
Item {
    id: card
    property Item backdropSource: null
    property real maxWidth: 520
    property color accent: AppleTvTheme.darkTheme.primary
    property string icon
    property bool showLogo: false
    property string heading
    property string message
    property int messageWeight: Font.Normal
    property real messageSize: 15
    property string primaryText
    property int primaryStyle: KavroButton.Solid
    property string primaryName: "primaryButton"
    property string secondaryName: "secondaryButton"
    signal primary()
    signal secondary()

    anchors.centerIn: parent
    width: Math.min(maxWidth, parent.width - 48)
    height: Math.min(content.implicitHeight + 2 * 28, parent.height * 0.85)

    GlassPanel {
        anchors.fill: parent
        source: card.backdropSource
        blurRadius: 40
        radius: 24
        tint: Qt.rgba(0.08, 0.08, 0.1, 0.72)
        shadowColor: Qt.rgba(0, 0, 0, 0.5)
        shadowBlur: 30

        Flickable {
            anchors.fill: parent
            anchors.margins: 28
            contentWidth: width
            contentHeight: content.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: contentHeight > height

            Column {
                id: content
                width: parent.width
                spacing: 16

                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 72; height: 72; radius: 36
                    color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.14)
                    border.color: card.accent
                    border.width: 2
                    KavroLogo {
                        visible: card.showLogo
                        anchors.centerIn: parent
                        size: 34
                        showText: false
                    }
                    Icon {
                        visible: !card.showLogo
                        anchors.centerIn: parent
                        width: 32; height: 32; size: 32
                        name: card.icon
                        color: card.accent
                    }
                }
                PlainText {
                    objectName: "cardHeading"
                    visible: card.heading !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: card.heading
                    font.pixelSize: 22
                    font.weight: Font.Bold
                }
                PlainText {
                    objectName: "cardMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: card.message
                    color: card.messageWeight === Font.Normal ? Qt.rgba(1, 1, 1, 0.75) : "white"
                    font.pixelSize: card.messageSize
                    font.weight: card.messageWeight
                    lineHeight: 1.3
                }
                Item { width: 1; height: 4 }
                Flow {
                    id: buttons
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(parent.width, primaryButton.implicitWidth + secondaryButton.implicitWidth + spacing)
                    spacing: 12
                    KavroButton {
                        id: primaryButton
                        objectName: card.primaryName
                        style: card.primaryStyle
                        text: card.primaryText
                        onClicked: card.primary()
                    }
                    KavroButton {
                        id: secondaryButton
                        objectName: card.secondaryName
                        style: KavroButton.Outlined
                        text: "Volver"
                        onClicked: card.secondary()
                    }
                }
            }
        }
    }
}
