import QtQuick
import Kavro

// The controls over the video: a gradient, the top bar (back, titles, speed chip, badge; left
// out when the overlay is compact) and the bottom bar (times, seek bar, buttons). Fades in and
// out; ignores the pointer while hidden.
Item {
    id: overlay
    objectName: "controlsOverlay"
    property PlayerScreenState screenState
    property Item backdropSource: null
    signal speedSheetRequested()
    signal tracksSheetRequested()

    readonly property var layout: screenState ? screenState.controlsLayout(width, height, panel.width, buttonRow.availableWidth)
                                              : ({})
    readonly property bool shown: screenState && screenState.controlsVisible
    opacity: shown ? 1 : 0
    visible: opacity > 0
    enabled: shown
    Behavior on opacity { NumberAnimation { duration: 250 } }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.85) }
            GradientStop { position: 0.42; color: "transparent" }
            GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.9) }
        }
    }

    // Top bar.
    Item {
        id: topBar
        objectName: "playerTopBar"
        visible: !overlay.layout.compact
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 16 }
        height: 48
        readonly property bool narrow: overlay.layout.narrowTop === true

        PlayerControlButton {
            id: back
            objectName: "playerBackButton"
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow-left"
            tooltip: "Volver"
            diameter: topBar.narrow ? 38 : 44
            iconSize: 20
            active: true
            onClicked: overlay.screenState.goBack()
        }
        Column {
            anchors { left: back.right; leftMargin: 12; right: chips.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
            spacing: 2
            PlainText {
                objectName: "playerTitle"
                width: parent.width
                elide: Text.ElideRight
                text: overlay.screenState ? overlay.screenState.title : ""
                font.pixelSize: topBar.narrow ? 15 : 18
                font.weight: Font.Bold
            }
            PlainText {
                objectName: "playerDetailLine"
                width: parent.width
                visible: text !== ""
                elide: Text.ElideRight
                text: overlay.screenState ? overlay.screenState.detailLine : ""
                color: "#8E8E93"
                font.pixelSize: topBar.narrow ? 11 : 13
            }
        }
        Row {
            id: chips
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            spacing: 8
            PlayerChip {
                objectName: "speedChip"
                visible: !topBar.narrow
                text: overlay.screenState ? overlay.screenState.rateText + "x" : ""
                highlighted: overlay.screenState && overlay.screenState.playbackRate !== 1.0
                onClicked: overlay.speedSheetRequested()
            }
            PlayerChip {
                objectName: "badgeChip"
                icon: "video"
                text: overlay.screenState ? (topBar.narrow ? overlay.screenState.resolutionLabel : overlay.screenState.badgeLabel) : ""
                highlighted: overlay.screenState && overlay.screenState.hasTrackChoice
                onClicked: overlay.tracksSheetRequested()
            }
        }
    }

    // Bottom bar.
    GlassPanel {
        id: panel
        objectName: "playerBottomBar"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 16 }
        height: column.implicitHeight + 24
        radius: 22
        source: overlay.visible ? overlay.backdropSource : null
        // Re-blurred on every video frame: at half size it costs a quarter, and the blur hides
        // the difference (a large, strongly blurred region).
        blurResolution: 0.5
        tint: Qt.rgba(0, 0, 0, 0.45)

        Column {
            id: column
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 16 }
            spacing: 6
            Row {
                width: parent.width
                spacing: 12
                PlainText {
                    id: elapsed
                    objectName: "elapsedText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: overlay.screenState ? overlay.screenState.elapsedText : ""
                    font.pixelSize: 13
                }
                PlayerSeekBar {
                    id: seekBar
                    width: parent.width - elapsed.width - remaining.width - 2 * parent.spacing
                    anchors.verticalCenter: parent.verticalCenter
                    value: overlay.screenState ? overlay.screenState.seekValue : 0
                    buffered: overlay.screenState ? overlay.screenState.bufferedFraction : 0
                    trackHeight: overlay.layout.trackHeight || 4
                    thumbRadius: overlay.layout.thumbRadius || 7
                    onDragStarted: (v) => overlay.screenState.startDrag(v)
                    onDragMoved: (v) => overlay.screenState.moveDrag(v)
                    onDragEnded: (v) => overlay.screenState.endDrag(v)
                    onHoverMoved: (v) => overlay.screenState.previewAt(v)
                    onHoverEnded: overlay.screenState.endPreview()
                }
                PlainText {
                    id: remaining
                    objectName: "remainingText"
                    anchors.verticalCenter: parent.verticalCenter
                    text: overlay.screenState ? overlay.screenState.remainingText : ""
                    color: Qt.rgba(1, 1, 1, 0.75)
                    font.pixelSize: 13
                }
            }
            Item {
                id: buttonRow
                width: parent.width
                height: Math.max(left.height, right.height) * rowScale
                readonly property real availableWidth: width
                readonly property real naturalWidth: left.width + right.width + 24
                readonly property real rowScale: naturalWidth > width && naturalWidth > 0 ? width / naturalWidth : 1
                readonly property real d: overlay.layout.buttonDiameter || 38
                readonly property real icons: overlay.layout.iconSize || 20
                readonly property real gap: overlay.layout.gap || 14

                Row {
                    id: left
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    transformOrigin: Item.Left
                    scale: buttonRow.rowScale
                    spacing: buttonRow.gap
                    PlayerControlButton {
                        objectName: "previousEpisodeButton"
                        visible: overlay.screenState && overlay.screenState.hasPreviousEpisode
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "skip-back"; tooltip: "Episodio anterior"
                        diameter: buttonRow.d; iconSize: buttonRow.icons
                        onClicked: overlay.screenState.previousEpisode()
                    }
                    PlayerControlButton {
                        objectName: "seekBackButton"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "rotate-ccw"; tooltip: "Retroceder 10s (←)"
                        diameter: buttonRow.d + 2; iconSize: buttonRow.icons + 2
                        onClicked: overlay.screenState._seekRelative(-10)
                    }
                    PlayerControlButton {
                        objectName: "playPauseButton"
                        anchors.verticalCenter: parent.verticalCenter
                        solid: true
                        icon: overlay.screenState && overlay.screenState.isPlaying ? "pause" : "play"
                        tooltip: overlay.screenState && overlay.screenState.isPlaying ? "Pausa" : "Reproducir"
                        diameter: overlay.layout.playDiameter || 48; iconSize: buttonRow.icons + 2
                        onClicked: overlay.screenState._togglePlayPause()
                    }
                    PlayerControlButton {
                        objectName: "seekForwardButton"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "rotate-cw"; tooltip: "Adelantar 10s (→)"
                        diameter: buttonRow.d + 2; iconSize: buttonRow.icons + 2
                        onClicked: overlay.screenState._seekRelative(10)
                    }
                    PlayerControlButton {
                        objectName: "nextEpisodeButton"
                        visible: overlay.screenState && overlay.screenState.hasNextEpisode
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "skip-forward"; tooltip: "Siguiente episodio"
                        diameter: buttonRow.d; iconSize: buttonRow.icons
                        onClicked: overlay.screenState.nextEpisode()
                    }
                }
                Row {
                    id: right
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    transformOrigin: Item.Right
                    scale: buttonRow.rowScale
                    spacing: buttonRow.gap
                    PlayerControlButton {
                        objectName: "tracksButton"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "captions"; tooltip: "Audio y Subtítulos (A/S)"
                        active: overlay.screenState && overlay.screenState.hasTrackChoice
                        diameter: buttonRow.d; iconSize: buttonRow.icons
                        onClicked: overlay.tracksSheetRequested()
                    }
                    PlayerControlButton {
                        objectName: "speedButton"
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property bool normal: !overlay.screenState || overlay.screenState.playbackRate === 1.0
                        label: normal ? "1x" : overlay.screenState.rateText + "x"
                        labelColor: normal ? "white" : "#64D2FF"
                        tooltip: "Velocidad: " + (overlay.screenState ? overlay.screenState.rateText : "1.0") + "x ([ / ])"
                        active: !normal
                        diameter: buttonRow.d; iconSize: buttonRow.icons
                        onClicked: overlay.speedSheetRequested()
                        holdable: true
                        onPressAndHold: overlay.screenState._cycleSpeed(false)
                    }
                    PlayerControlButton {
                        objectName: "pipButton"
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "picture-in-picture-2"; tooltip: "Picture in Picture (P)"
                        active: overlay.screenState && overlay.screenState.isPip
                        diameter: buttonRow.d; iconSize: buttonRow.icons
                        onClicked: overlay.screenState._togglePip()
                    }
                    PlayerControlButton {
                        objectName: "fullscreenButton"
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property bool full: overlay.screenState && overlay.screenState.isFullscreen
                        icon: full ? "minimize" : "maximize"
                        tooltip: full ? "Salir de pantalla completa (F)" : "Pantalla completa (F)"
                        active: full
                        diameter: buttonRow.d; iconSize: buttonRow.icons
                        onClicked: overlay.screenState._toggleFullscreen()
                    }
                }
            }
        }
    }
    // Over the seek bar, centred on the pointer: the picture at that time, and the time.
    PlayerSeekPreview {
        id: preview
        screenState: overlay.screenState
        visible: overlay.shown && overlay.screenState && overlay.screenState.previewShown
        readonly property real pointerX: overlay.screenState
                                         ? seekBar.mapToItem(overlay, seekBar.trackLeft + overlay.screenState.previewFraction * seekBar.trackWidth, 0).x
                                         : 0
        x: overlay.screenState ? overlay.screenState.previewBubbleX(pointerX, width, overlay.width) : 0
        y: panel.y + seekBar.mapToItem(panel, 0, 0).y - height - 6
    }
}
