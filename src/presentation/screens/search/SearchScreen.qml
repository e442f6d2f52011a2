import QtQuick
import QtQuick.Controls
import Kavro

// Search as you type: the field, the kind chips and the results grid. The keyboard focus is in
// the field on opening.
FocusScope {
    id: page
    objectName: "searchScreen"
    property pageAction itemTapAction
    property ScreenServices services: null
    readonly property alias screenState: screenState
    readonly property posterGridSpec grid: screenState.layout
    readonly property color kidsBlue: "#64D2FF"
    focus: true
    Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    SearchScreenState {
        id: screenState
        itemTapAction: page.itemTapAction
        services: page.services
        pageWidth: page.width
        onFieldCleared: field.clear()
    }

    Rectangle { anchors.fill: parent; color: "black" }

    // Top bar: back button, title and the kids badge.
    Item {
        id: bar
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 64
        GlassCircleButton {
            id: back
            objectName: "searchBackButton"
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            icon: "arrow-left"
            accessibleName: "Volver"
            onClicked: screenState.goBack()
        }
        Row {
            anchors { left: back.right; leftMargin: 14; verticalCenter: parent.verticalCenter }
            spacing: 10
            PlainText {
                objectName: "searchTitle"
                text: "Buscar"
                font.pixelSize: 22
                font.weight: Font.ExtraBold
                font.letterSpacing: -0.5
            }
            Rectangle {
                objectName: "searchKidsBadge"
                visible: screenState.isKids
                anchors.verticalCenter: parent.verticalCenter
                width: kidsLabel.implicitWidth + 16
                height: kidsLabel.implicitHeight + 6
                radius: height / 2
                color: page.kidsBlue
                PlainText {
                    id: kidsLabel
                    anchors.centerIn: parent
                    text: "NIÑOS"
                    color: "black"
                    font.pixelSize: 10
                    font.weight: Font.Black
                    font.letterSpacing: 0.6
                }
            }
        }
    }

    // The field.
    TextField {
        id: field
        objectName: "searchField"
        focus: true
        anchors { left: parent.left; right: parent.right; top: bar.bottom; leftMargin: 24; rightMargin: 24; topMargin: 12 }
        height: 52
        leftPadding: 46
        rightPadding: 50
        color: "white"
        font.pixelSize: 15
        placeholderText: screenState.fieldHint
        placeholderTextColor: "#8E8E93"
        cursorDelegate: Rectangle { width: 1.5; color: "white"; visible: field.cursorVisible }
        selectByMouse: true
        onTextEdited: screenState._onQueryChanged(text)
        background: GlassPanel {
            radius: 20
            tint: Qt.rgba(1, 1, 1, 0.08)
            borderWidth: 1
            borderColor: screenState.isKids ? Qt.rgba(0.392, 0.824, 1, 0.4) : Qt.rgba(1, 1, 1, 0.18)
        }
        Icon {
            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
            width: 18; height: 18; size: 18
            name: "search"
            color: "#8E8E93"
        }
        Pressable {
            objectName: "searchClearButton"
            visible: screenState.query !== ""
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            width: 36; height: 36
            cornerRadius: 18
            activeFocusOnTab: false
            accessibleName: "Borrar búsqueda"
            onClicked: screenState.clearQuery()
            Icon { anchors.centerIn: parent; width: 18; height: 18; size: 18; name: "x"; color: "white" }
        }
    }

    // The kind chips.
    ListView {
        id: chips
        objectName: "searchTypeChips"
        anchors { left: parent.left; right: parent.right; top: field.bottom; topMargin: 20 }
        height: 34
        leftMargin: 24
        rightMargin: 24
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: screenState.typeOptions()
        delegate: FilterChip {
            required property var modelData
            required property int index
            objectName: "typeChip" + index
            anchors.verticalCenter: parent ? parent.verticalCenter : undefined
            text: modelData.label
            selected: modelData.value === screenState.selectedType
            paddingH: 16
            paddingV: 8
            radius: 18
            duration: 200
            glow: false
            selectedWeight: Font.ExtraBold
            onClicked: screenState._onTypeSelected(modelData.value)
        }
    }

    // The results area.
    Item {
        id: area
        objectName: "searchResultsArea"
        anchors { left: parent.left; right: parent.right; top: chips.bottom; bottom: parent.bottom; topMargin: 20 }
        clip: true

        SkeletonGrid {
            objectName: "searchSkeleton"
            visible: screenState.isSearching
            width: parent.width
            itemCount: 16
        }

        KavroGridView {
            id: results
            objectName: "searchGrid"
            visible: !screenState.isSearching && screenState.view === SearchScreenState.Results
            anchors.fill: parent
            leftMargin: page.grid.sidePadding
            rightMargin: page.grid.sidePadding - page.grid.columnSpacing
            cellWidth: page.grid.cellWidth
            cellHeight: page.grid.cellHeight
            model: screenState.results
            header: Item {
                width: page.grid.availableWidth
                height: count.implicitHeight + 16
                PlainText {
                    id: count
                    objectName: "searchCount"
                    text: screenState.countText
                    color: "#8E8E93"
                    font.pixelSize: 13
                }
            }
            footer: Item { width: 1; height: 24 - page.grid.rowSpacing }
            delegate: Item {
                id: cell
                required property mediaItem item
                required property int index
                width: page.grid.cellWidth
                height: page.grid.cellHeight
                AppleTvCard {
                    objectName: "searchCard" + cell.index
                    width: page.grid.cardWidth
                    height: page.grid.cardHeight
                    item: cell.item
                    // Rows made ahead, off the screen, load after the ones in sight.
                    pictureHeld: cell.y >= cell.GridView.view.contentY + cell.GridView.view.height
                                 || cell.y + cell.height <= cell.GridView.view.contentY
                    onClicked: screenState.openItem(cell.item)
                }
            }
        }

        Column {
            objectName: "searchNoResults"
            visible: !screenState.isSearching && screenState.view === SearchScreenState.NoResults
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 640)
            spacing: 0
            Icon { anchors.horizontalCenter: parent.horizontalCenter; name: "search-x"; size: 54; width: 54; height: 54; color: "#8E8E93" }
            Item { width: 1; height: 16 }
            PlainText {
                objectName: "searchNoResultsText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screenState.noResultsText
                font.pixelSize: 18
                font.weight: Font.Bold
            }
            Item { width: 1; height: 8 }
            PlainText {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screenState.hintText
                color: "#8E8E93"
                font.pixelSize: 14
            }
        }

        Column {
            objectName: "searchWelcome"
            visible: !screenState.isSearching && screenState.view === SearchScreenState.Welcome
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 640)
            spacing: 16
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: screenState.isKids ? "sparkles" : "clapperboard"
                size: 54; width: 54; height: 54
                color: "#8E8E93"
            }
            PlainText {
                objectName: "searchWelcomeText"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screenState.welcomeText
                color: "#8E8E93"
                font.pixelSize: 15
            }
        }
    }
}
