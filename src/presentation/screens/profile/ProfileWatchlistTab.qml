import QtQuick
import Kavro

// "Mi Lista": the saved titles in a grid that does not scroll by itself, each with a remove
// button; or the empty card.
Item {
    id: tab
    property ProfileScreenState screenState: null
    readonly property int columns: screenState.watchlistColumnsFor(width)
    readonly property real cellWidth: (width - (columns - 1) * 12) / columns

    height: screenState.watchlist.isEmpty ? empty.height : tabBody.height

    ProfileEmptyState {
        id: empty
        objectName: "watchlistEmpty"
        visible: tab.screenState.watchlist.isEmpty
        width: parent.width
        icon: "list"
        title: "Tu lista está vacía"
        text: "Agrega tus películas, series y animes favoritos con el botón \"+ Mi Lista\" para tenerlos siempre disponibles."
    }
    Column {
        id: tabBody
        visible: !tab.screenState.watchlist.isEmpty
        width: parent.width
        spacing: 14
        PlainText {
            objectName: "watchlistHeading"
            text: tab.screenState.watchlistHeading
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Grid {
            objectName: "watchlistGrid"
            columns: tab.columns
            rowSpacing: 14
            columnSpacing: 12
            Repeater {
                model: tab.screenState.watchlist
                delegate: Item {
                    id: cell
                    required property mediaItem item
                    required property int index
                    width: tab.cellWidth
                    height: tab.cellWidth / 0.64
                    AppleTvCard {
                        id: card
                        objectName: "watchlistCard" + cell.index
                        anchors.fill: parent
                        item: cell.item
                        onClicked: tab.screenState.openDetail(cell.item)
                        overlay: GlassCircleButton {
                            objectName: "watchlistRemove"
                            x: card.width - width - 6
                            y: 6
                            width: 26
                            height: 26
                            icon: "x"
                            iconSize: 13
                            accessibleName: "Quitar de Mi Lista"
                            onClicked: tab.screenState.removeFromWatchlist(cell.item)
                        }
                    }
                }
            }
        }
    }
}
