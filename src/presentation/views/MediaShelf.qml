import QtQuick
import Kavro

// A titled row of poster cards. Sizes follow the window's width (ShelfLayout.mediaShelf). With
// `showRank` the cards are top-10 cards numbered from 1. An empty shelf takes no space.
Item {
    id: shelf

    property string title
    // A RecordListModel of MediaItem (or any model whose rows carry `item`).
    property var items
    property bool showRank: false
    // Shows "Ver todo", which emits seeAllClicked().
    property bool seeAllVisible: false
    // The shelf is out of sight: its pictures wait behind the ones on screen.
    property bool picturesHeld: false
    // False: the shelf takes its place but makes no cards yet (one below the fold while the
    // page's first screen is being made).
    property bool made: true
    property real windowWidth: Window.width

    signal itemClicked(mediaItem item)
    signal seeAllClicked()

    readonly property var metrics: ShelfLayout.mediaShelf(windowWidth, showRank)
    readonly property int count: items ? items.count : 0

    visible: count > 0
    implicitWidth: count > 0 ? windowWidth : 0
    implicitHeight: count > 0 ? column.implicitHeight : 0

    Column {
        id: column
        width: parent.width

        Item {
            width: parent.width
            height: heading.implicitHeight + 2 * shelf.metrics.headingPadding

            PlainText {
                id: heading
                objectName: "shelfTitle"
                anchors.left: parent.left
                anchors.leftMargin: shelf.metrics.sidePadding
                anchors.right: seeAll.visible ? seeAll.left : parent.right
                anchors.rightMargin: seeAll.visible ? 12 : shelf.metrics.sidePadding
                anchors.verticalCenter: parent.verticalCenter
                text: shelf.title
                font.pixelSize: shelf.metrics.headingFontSize
                font.weight: Font.Bold
                font.letterSpacing: -0.3
                elide: Text.ElideRight
                maximumLineCount: 1
            }

            Pressable {
                id: seeAll
                objectName: "seeAllButton"
                visible: shelf.seeAllVisible
                anchors.right: parent.right
                anchors.rightMargin: shelf.metrics.sidePadding
                anchors.verticalCenter: parent.verticalCenter
                width: seeAllRow.implicitWidth
                height: Math.max(seeAllRow.implicitHeight, 28)
                cornerRadius: 6
                accessibleName: "Ver todo"
                onClicked: shelf.seeAllClicked()

                Row {
                    id: seeAllRow
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    opacity: seeAll.pressed ? 0.6 : 1
                    PlainText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Ver todo"
                        color: seeAll.hovered || seeAll.activeFocus ? "white" : "#8E8E93"
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron-right"
                        size: 14
                        color: seeAll.hovered || seeAll.activeFocus ? "white" : "#8E8E93"
                    }
                }
            }
        }

        ShelfRow {
            id: row
            objectName: "shelfRow"
            width: parent.width
            metrics: shelf.metrics
            model: shelf.made ? shelf.items : null
            delegate: AppleTvCard {
                objectName: "shelfCard" + index
                item: model.item
                rank: shelf.showRank ? index + 1 : 0
                posterWidth: shelf.metrics.cardWidth
                posterHeight: shelf.metrics.cardHeight
                pictureHeld: shelf.picturesHeld
                onClicked: shelf.itemClicked(item)
            }
        }
    }
}
