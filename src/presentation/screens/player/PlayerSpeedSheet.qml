import QtQuick
import Kavro

// "Velocidad de Reproducción": one row per step; a choice sets the speed and closes the sheet.
PlayerSheet {
    id: sheet
    objectName: "speedSheet"
    property PlayerScreenState screenState
    heading: "Velocidad de Reproducción"
    line: "Ajusta el ritmo sin alterar el tono del audio"
    icon: "gauge"
    maxWidth: 480
    maxHeightFraction: 0.65

    Repeater {
        model: sheet.visible && sheet.screenState ? sheet.screenState.speedRows() : []
        delegate: PlayerTrackTile {
            required property var modelData
            required property int index
            objectName: "speedRow" + index
            width: parent ? parent.width : 0
            title: modelData.title
            line: modelData.description
            highlighted: modelData.current
            onClicked: {
                sheet.screenState._setSpeed(modelData.rate)
                sheet.close()
            }
        }
    }
}
