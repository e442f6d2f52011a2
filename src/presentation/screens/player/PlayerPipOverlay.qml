import QtQuick
import Kavro

// The small window's own controls over the whole window: the title, restore and close, -10 s,
// play/pause, +10 s and a thin progress bar. The pointer moving over the window shows them and
// they fade 3 s later; a tap on the window toggles them. Faded out, the buttons still work.
Item {
    id: overlay
    objectName: "pipOverlay"
    property PlayerScreenState screenState
    property string title

    HoverHandler {
        onHoveredChanged: if (hovered) overlay.screenState.pipPointerEntered()
        onPointChanged: if (hovered) overlay.screenState.pipPointerMoved(point.position)
    }
    TapHandler { onTapped: overlay.screenState.pipTapped() }

    Item {
        id: content
        objectName: "pipControls"
        anchors.fill: parent
        opacity: overlay.screenState && overlay.screenState.pipControlsVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.75) }
                GradientStop { position: 0.5; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.85) }
            }
        }

        Row {
            id: topRow
            anchors { left: parent.left; right: parent.right; top: parent.top; margins: 8 }
            spacing: 6
            PlainText {
                objectName: "pipTitle"
                width: topRow.width - restoreButton.width - closeButton.width - 2 * topRow.spacing
                anchors.verticalCenter: parent.verticalCenter
                text: overlay.title
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 11
                font.weight: Font.Bold
            }
            PlayerControlButton {
                id: restoreButton
                objectName: "pipRestoreButton"
                icon: "picture-in-picture-2"; tooltip: "Restaurar"
                diameter: 26; iconSize: 14
                onClicked: overlay.screenState._togglePip()
            }
            PlayerControlButton {
                id: closeButton
                objectName: "pipCloseButton"
                icon: "x"; tooltip: "Cerrar"
                diameter: 26; iconSize: 14
                onClicked: overlay.screenState.closeFromPip()
            }
        }

        Row {
            anchors.centerIn: parent
            spacing: 14
            PlayerControlButton {
                objectName: "pipBackButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "rotate-ccw"; tooltip: "-10s"
                diameter: 30; iconSize: 16
                onClicked: {
                    overlay.screenState._seekRelative(-10)
                    overlay.screenState._resetPipControlsTimer()
                }
            }
            PlayerControlButton {
                objectName: "pipPlayButton"
                anchors.verticalCenter: parent.verticalCenter
                solid: true
                icon: overlay.screenState && overlay.screenState.isPlaying ? "pause" : "play"
                tooltip: overlay.screenState && overlay.screenState.isPlaying ? "Pausa" : "Reproducir"
                diameter: 36; iconSize: 18
                onClicked: {
                    overlay.screenState._togglePlayPause()
                    overlay.screenState._resetPipControlsTimer()
                }
            }
            PlayerControlButton {
                objectName: "pipForwardButton"
                anchors.verticalCenter: parent.verticalCenter
                icon: "rotate-cw"; tooltip: "+10s"
                diameter: 30; iconSize: 16
                onClicked: {
                    overlay.screenState._seekRelative(10)
                    overlay.screenState._resetPipControlsTimer()
                }
            }
        }

        Rectangle {
            objectName: "pipProgressTrack"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 3
            color: Qt.rgba(1, 1, 1, 0.24)
            Rectangle {
                objectName: "pipProgressBar"
                anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
                width: parent.width * (overlay.screenState ? overlay.screenState.pipProgress : 0)
                color: "white"
            }
        }
    }
}
