import QtQuick
import Kavro

// A kind's whole catalog: heading, genre chips and a grid that grows a page at a time. A home
// section (embedded) or a page of its own with a back button.
Rectangle {
    id: page
    objectName: "catalogScreen"
    property string type: "movie"
    property string title: "Películas"
    property bool embedded: false
    property pageAction itemTapAction
    property ScreenServices services: null
    readonly property alias screenState: screenState
    readonly property catalogLayout layout: screenState.layout
    readonly property posterGridSpec grid: layout.grid
    color: embedded ? "transparent" : "black"
    focus: true
    Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    CategoryCatalogState {
        id: screenState
        type: page.type
        title: page.title
        embedded: page.embedded
        itemTapAction: page.itemTapAction
        services: page.services
        pageWidth: page.width
    }

    KavroGridView {
        id: gridView
        objectName: "catalogGrid"
        anchors.fill: parent
        leftMargin: page.grid.sidePadding
        rightMargin: page.grid.sidePadding - page.grid.columnSpacing
        cellWidth: page.grid.cellWidth
        cellHeight: page.grid.cellHeight
        model: screenState.items
        // Asks for the next page near the end, also when a short page leaves nothing to scroll.
        onContentYChanged: screenState.onScroll(contentY - originY, contentHeight - height)
        onContentHeightChanged: screenState.onScroll(contentY - originY, contentHeight - height)

        header: Column {
            width: page.grid.availableWidth
            Item { width: 1; height: page.layout.topPadding }
            // Kids mode strip.
            Item {
                visible: screenState.isKids
                width: kidsStrip.width
                height: kidsStrip.height + 14
                Rectangle {
                    id: kidsStrip
                    objectName: "catalogKidsStrip"
                    width: kidsRow.implicitWidth + 28
                    height: kidsRow.implicitHeight + 16
                    radius: 12
                    color: Qt.rgba(0.392, 0.824, 1, 0.15)
                    border.width: 0.8
                    border.color: Qt.rgba(0.392, 0.824, 1, 0.35)
                    Row {
                        id: kidsRow
                        anchors.centerIn: parent
                        spacing: 6
                        Icon { anchors.verticalCenter: parent.verticalCenter; name: "baby"; size: 14; width: 14; height: 14; color: "#64D2FF" }
                        PlainText {
                            text: "Modo Niños: Mostrando únicamente contenido animado e infantil"
                            color: "#64D2FF"
                            font.pixelSize: 12
                            font.weight: Font.Bold
                        }
                    }
                }
            }
            PlainText {
                objectName: "catalogHeading"
                width: parent.width
                elide: Text.ElideRight
                text: screenState.heading
                font.pixelSize: page.layout.headingFontSize
                font.weight: Font.Bold
                font.letterSpacing: -0.5
            }
            Item { width: 1; height: 6 }
            PlainText {
                objectName: "catalogSubtitle"
                width: parent.width
                elide: Text.ElideRight
                text: screenState.subtitle
                color: "#8E8E93"
                font.pixelSize: 14
            }
            Item { width: 1; height: 20 - chips.glowRoom }
            ListView {
                id: chips
                objectName: "genreChips"
                // Room on every side for the selected chip's glow, which the clip would cut.
                readonly property real glowRoom: 10
                x: -glowRoom
                width: parent.width + 2 * glowRoom
                height: 40 + 2 * glowRoom
                leftMargin: glowRoom
                rightMargin: glowRoom
                orientation: ListView.Horizontal
                spacing: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: screenState.genres
                currentIndex: screenState.selectedGenreIndex
                highlightFollowsCurrentItem: false
                delegate: FilterChip {
                    required property string modelData
                    required property int index
                    objectName: "genreChip" + index
                    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    text: modelData
                    selected: modelData === screenState.selectedGenre
                    onClicked: screenState.selectGenre(modelData)
                }
            }
            Item { width: 1; height: 28 - chips.glowRoom }
        }

        delegate: Item {
            id: cell
            required property mediaItem item
            required property int index
            width: page.grid.cellWidth
            height: page.grid.cellHeight
            AppleTvCard {
                objectName: "catalogCard" + cell.index
                width: page.grid.cardWidth
                height: page.grid.cardHeight
                item: cell.item
                // Rows made ahead, off the screen, load after the ones in sight.
                pictureHeld: cell.y >= cell.GridView.view.contentY + cell.GridView.view.height
                             || cell.y + cell.height <= cell.GridView.view.contentY
                onClicked: screenState.openItem(cell.item)
            }
        }

        footer: Column {
            width: page.grid.availableWidth
            SkeletonGrid {
                objectName: "catalogSkeleton"
                visible: screenState.isLoading
                x: -page.grid.sidePadding
                width: page.width
                height: visible ? implicitHeight : 0
                itemCount: 16
            }
            Item {
                objectName: "catalogEmpty"
                visible: !screenState.isLoading && screenState.items.isEmpty
                width: parent.width
                height: visible ? emptyColumn.implicitHeight + 160 : 0
                Column {
                    id: emptyColumn
                    anchors.centerIn: parent
                    spacing: 16
                    Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "film"; size: 56; width: 56; height: 56; color: "#8E8E93" }
                    PlainText {
                        objectName: "catalogEmptyText"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: screenState.emptyText
                        color: "#8E8E93"
                        font.pixelSize: 16
                    }
                }
            }
            // Under the grid: more skeleton cards while a page loads, then the pill.
            Item { width: 1; height: screenState.isLoadingMore ? 16 : 0 }
            SkeletonGrid {
                objectName: "catalogMoreSkeleton"
                visible: screenState.isLoadingMore
                x: -page.grid.sidePadding
                width: page.width
                height: visible ? implicitHeight : 0
                itemCount: 8
            }
            Item { width: 1; height: screenState.items.isEmpty ? 0 : 36 }
            Item {
                visible: screenState.hasMore && !screenState.isLoading && !screenState.items.isEmpty
                width: parent.width
                height: visible ? pill.height + 28 : 0
                LoadMorePill {
                    id: pill
                    objectName: "catalogLoadMore"
                    y: 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    busy: screenState.isLoadingMore
                    onClicked: screenState.loadNextPage()
                }
            }
            Item { width: 1; height: page.layout.bottomPadding }
        }
    }

    GlassBackdrop {
        id: backGlass
        visible: !page.embedded
        anchors.fill: back
        sourceItem: page.embedded ? null : gridView
    }
    GlassCircleButton {
        id: back
        objectName: "catalogBackButton"
        visible: !page.embedded
        x: 24
        y: 24
        backdrop: backGlass
        icon: "arrow-left"
        accessibleName: "Volver"
        onClicked: screenState.goBack()
    }
}
