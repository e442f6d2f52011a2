import QtQuick
import QtQuick.Controls
import Kavro

// "Historial": the rows of recent plays with their progress, resume and remove buttons, and
// "Borrar historial"; or the empty card.
Item {
    id: tab
    property ProfileScreenState screenState: null

    height: screenState.history.isEmpty ? empty.height : tabBody.height

    ProfileEmptyState {
        id: empty
        objectName: "historyEmpty"
        visible: tab.screenState.history.isEmpty
        width: parent.width
        icon: "clock"
        title: "Sin reproducciones recientes"
        text: "Las películas y episodios que comiences a ver aparecerán aquí con tu avance guardado."
    }
    Column {
        id: tabBody
        visible: !tab.screenState.history.isEmpty
        width: parent.width
        spacing: 10
        Item {
            width: parent.width
            height: 36
            PlainText {
                objectName: "historyHeading"
                anchors { left: parent.left; right: clearButton.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                elide: Text.ElideRight
                text: tab.screenState.historyHeading
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            KavroButton {
                id: clearButton
                objectName: "clearHistoryButton"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                height: 32
                horizontalPadding: 12
                fontSize: 13
                iconSize: 15
                fillColor: Qt.rgba(1, 0.27, 0.23, 0.16)
                labelColor: "#FF453A"
                icon: "trash-2"
                text: "Borrar historial"
                onClicked: tab.screenState.confirmClearHistory()
            }
        }
        Repeater {
            model: tab.screenState.history
            delegate: GlassPanel {
                id: row
                required property watchHistoryItem item
                required property int index
                objectName: "historyRow" + index
                width: tabBody.width
                height: 76
                radius: 16
                tint: Qt.rgba(1, 1, 1, 0.06)
                borderColor: Qt.rgba(1, 1, 1, 0.1)

                Item {
                    id: thumb
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 80
                    height: 52
                    RoundedClip {
                        anchors.fill: parent
                        radius: 8
                        Rectangle {
                            anchors.fill: parent
                            color: "#1C1C22"
                            Icon {
                                visible: row.item.bannerUrl === "" && row.item.imageUrl === ""
                                anchors.centerIn: parent
                                width: 22; height: 22; size: 22
                                name: "film"
                                color: Qt.rgba(1, 1, 1, 0.35)
                            }
                        }
                        KavroNetworkImage {
                            visible: row.item.bannerUrl !== "" || row.item.imageUrl !== ""
                            anchors.fill: parent
                            url: row.item.bannerUrl !== "" ? row.item.bannerUrl : row.item.imageUrl
                            memCacheWidth: 160
                            memCacheHeight: 104
                            fadeDuration: 250
                        }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                            height: 3.5
                            color: Qt.rgba(1, 1, 1, 0.2)
                            Rectangle {
                                objectName: "historyProgress"
                                width: parent.width * row.item.progress
                                height: parent.height
                                color: AppleTvTheme.darkTheme.primary
                            }
                        }
                    }
                }
                Column {
                    anchors { left: thumb.right; leftMargin: 14; right: buttons.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    spacing: 3
                    PlainText {
                        objectName: "historyTitle"
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: row.item.title
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    PlainText {
                        visible: row.item.episodeTitle !== ""
                        width: parent.width
                        elide: Text.ElideRight
                        text: row.item.episodeTitle
                        color: "#64D2FF"
                        font.pixelSize: 12
                    }
                    PlainText {
                        objectName: "historyLine"
                        width: parent.width
                        elide: Text.ElideRight
                        text: tab.screenState.historyLine(row.item)
                        color: "#8E8E93"
                        font.pixelSize: 12
                    }
                }
                Row {
                    id: buttons
                    anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
                    spacing: 8
                    GlassCircleButton {
                        objectName: "historyResume"
                        width: 36; height: 36
                        icon: "play"
                        iconSize: 16
                        accessibleName: "Reanudar reproducción"
                        ToolTip.visible: hovered
                        ToolTip.text: "Reanudar reproducción"
                        onClicked: tab.screenState.resumeFromHistory(row.item)
                    }
                    GlassCircleButton {
                        objectName: "historyRemove"
                        width: 36; height: 36
                        icon: "x"
                        iconSize: 16
                        accessibleName: "Quitar del historial"
                        ToolTip.visible: hovered
                        ToolTip.text: "Quitar del historial"
                        onClicked: tab.screenState.removeFromHistory(row.item)
                    }
                }
            }
        }
    }
}
