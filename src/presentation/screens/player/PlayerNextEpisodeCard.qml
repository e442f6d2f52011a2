import QtQuick
import Kavro

// The next episode, in the last 20 seconds: its title, the countdown to the automatic jump,
// "Saltar ahora" and a close button that keeps the page on this episode.
GlassPanel {
    id: card
    objectName: "nextEpisodeCard"
    property PlayerScreenState screenState
    property Item backdropSource: null
    readonly property var placement: screenState.nextEpisodeCardPlacement(
        parent ? parent.width : 0, screenState.controlsVisible && screenState.showsControls)

    source: backdropSource
    blurRadius: 30
    radius: 18
    tint: Qt.rgba(0.08, 0.08, 0.1, 0.78)
    shadowColor: Qt.rgba(0, 0, 0, 0.5)
    shadowBlur: 24
    anchors.right: parent.right
    anchors.rightMargin: placement.right
    anchors.bottom: parent.bottom
    anchors.bottomMargin: placement.bottom
    width: placement.left >= 0 ? Math.min(placement.maxWidth, parent.width - placement.left - placement.right)
                               : Math.min(placement.maxWidth, parent.width - 2 * placement.right)
    height: content.implicitHeight + 2 * 16
    Behavior on anchors.bottomMargin { NumberAnimation { duration: 250; easing.type: Easing.OutCubic } }

    Column {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Item {
            width: parent.width
            height: closeButton.height
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Icon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; size: 14; name: "skip-forward"; color: Qt.rgba(1, 1, 1, 0.8) }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "SIGUIENTE EPISODIO"
                    color: Qt.rgba(1, 1, 1, 0.8)
                    font.pixelSize: 11
                    font.weight: Font.Black
                    font.letterSpacing: 1.2
                }
            }
            PlayerControlButton {
                id: closeButton
                objectName: "nextEpisodeCloseButton"
                anchors.right: parent.right
                diameter: 26
                iconSize: 14
                icon: "x"
                tooltip: "Cerrar"
                onClicked: card.screenState.dismissNextEpisode()
            }
        }
        PlainText {
            objectName: "nextEpisodeTitleText"
            visible: text !== ""
            width: parent.width
            text: card.screenState.nextEpisodeTitle
            color: "white"
            font.pixelSize: 14
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        PlainText {
            objectName: "nextEpisodeCountdown"
            width: parent.width
            text: card.screenState.nextEpisodeCountdownText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 13
        }
        KavroButton {
            objectName: "skipNowButton"
            width: parent.width
            style: KavroButton.Solid
            text: "Saltar ahora"
            icon: "skip-forward"
            onClicked: card.screenState.skipToNextEpisode()
        }
    }
}
