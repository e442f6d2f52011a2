import QtQuick
import Kavro

// "Continuar viendo": a row of 16:9 cards of unfinished titles. Sizes follow the window's width
// (ShelfLayout.continueShelf). The shelf only reports: resumeClicked(entry) and
// removeClicked(entry) carry the record of the card acted on, never a row number, so an action
// lands on the right entry even when the list was replaced meanwhile. Empty: takes no space.
Item {
    id: shelf

    // A RecordListModel of WatchHistoryItem (or any model whose rows carry `item`).
    property var items
    property real windowWidth: Window.width
    // The shelf is out of sight: its pictures wait behind the ones on screen.
    property bool picturesHeld: false

    signal resumeClicked(watchHistoryItem item)
    signal removeClicked(watchHistoryItem item)

    readonly property var metrics: ShelfLayout.continueShelf(windowWidth)
    readonly property int count: row.count

    visible: count > 0
    implicitWidth: count > 0 ? windowWidth : 0
    implicitHeight: count > 0 ? column.implicitHeight : 0

    Column {
        id: column
        width: parent.width

        Item {
            width: parent.width
            height: heading.implicitHeight + 2 * shelf.metrics.headingPadding

            Row {
                id: heading
                x: shelf.metrics.sidePadding
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "circle-play"
                    size: shelf.metrics.headingIconSize
                    color: "#64D2FF"
                }
                PlainText {
                    objectName: "shelfTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Continuar viendo"
                    font.pixelSize: shelf.metrics.headingFontSize
                    font.weight: Font.Bold
                    font.letterSpacing: -0.4
                }
            }
        }

        ShelfRow {
            id: row
            objectName: "shelfRow"
            width: parent.width
            metrics: shelf.metrics
            arrowSplashRadius: 22
            model: shelf.items
            delegate: ContinueWatchingCard {
                objectName: "continueCard" + index
                item: model.item
                pictureHeld: shelf.picturesHeld
                width: shelf.metrics.cardWidth
                height: shelf.metrics.cardHeight
                onClicked: shelf.resumeClicked(item)
                onRemoveClicked: shelf.removeClicked(item)
            }
        }

        Item {
            width: parent.width
            height: shelf.metrics.trailingGap
        }
    }
}
