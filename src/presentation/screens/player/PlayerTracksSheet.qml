import QtQuick
import Kavro

// "Audio y Subtítulos": audio on the left and subtitles on the right (one column below 450
// wide). Stays open after a choice; the highlight follows at once.
PlayerSheet {
    id: sheet
    objectName: "tracksSheet"
    property PlayerScreenState screenState
    heading: "Audio y Subtítulos"
    line: "Selecciona el idioma de las pistas incrustadas"
    icon: "languages"
    maxWidth: 720
    maxHeightFraction: 0.72

    readonly property var audio: screenState ? screenState.audioTracks : []
    readonly property var subtitles: screenState ? screenState.subtitleTracks : []
    readonly property var currentAudio: screenState ? screenState.currentAudioTrack : undefined
    readonly property var currentSubtitle: screenState ? screenState.currentSubtitleTrack : undefined

    Grid {
        id: columns
        width: parent ? parent.width : 0
        readonly property bool twoColumns: width >= 450
        columns: twoColumns ? 2 : 1
        columnSpacing: 24
        rowSpacing: 20
        readonly property real columnWidth: twoColumns ? (width - columnSpacing) / 2 : width

        Column {
            objectName: "audioSection"
            width: columns.columnWidth
            spacing: 8
            PlainText {
                objectName: "audioSectionTitle"
                text: "PISTAS DE AUDIO " + (sheet.audio.length >= 2 ? "(DUAL AUDIO)" : "")
                color: "#8E8E93"
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 0.8
            }
            PlainText {
                visible: sheet.audio.length === 0
                text: "Audio predeterminado activo"
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 13
            }
            Repeater {
                model: sheet.audio
                delegate: PlayerTrackTile {
                    required property var modelData
                    required property int index
                    objectName: "audioRow" + index
                    width: columns.columnWidth
                    title: sheet.screenState.audioTrackName(modelData, index)
                    line: sheet.screenState.audioTrackLine(modelData)
                    highlighted: sheet.currentAudio && sheet.currentAudio.isValid ? sheet.currentAudio.id === modelData.id : index === 0
                    onClicked: sheet.screenState.selectAudioTrack(modelData, index)
                }
            }
        }
        Column {
            objectName: "subtitleSection"
            width: columns.columnWidth
            spacing: 8
            PlainText {
                text: "SUBTÍTULOS INCRUSTADOS"
                color: "#8E8E93"
                font.pixelSize: 12
                font.weight: Font.Bold
                font.letterSpacing: 0.8
            }
            PlayerTrackTile {
                objectName: "subtitlesOffRow"
                width: columns.columnWidth
                title: "Desactivados"
                line: "Sin subtítulos en pantalla"
                highlighted: !(sheet.currentSubtitle && sheet.currentSubtitle.isValid) || sheet.currentSubtitle.id === "no"
                onClicked: sheet.screenState.selectSubtitleTrack(sheet.screenState.offTrack(), -1)
            }
            Repeater {
                model: sheet.subtitles
                delegate: PlayerTrackTile {
                    required property var modelData
                    required property int index
                    objectName: "subtitleRow" + index
                    width: columns.columnWidth
                    title: sheet.screenState.subtitleTrackName(modelData, index)
                    line: sheet.screenState.subtitleTrackLine(modelData)
                    highlighted: sheet.currentSubtitle && sheet.currentSubtitle.isValid && sheet.currentSubtitle.id === modelData.id
                    onClicked: sheet.screenState.selectSubtitleTrack(modelData, index)
                }
            }
        }
    }
}
