import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// The app's first page: the home section (billboard and shelves) and, behind the navigation
// bars, the three catalogs and the plans. The bars show once the home sections are loaded.
Rectangle {
    id: page
    objectName: "homeScreen"
    property ScreenServices services: null
    readonly property alias screenState: homeState
    readonly property homeLayout layout: homeState.layout
    readonly property homeShelfTitles titles: homeState.titles
    // Shelves starting above this (content coordinates) are made with the first screen; -1
    // until the first layout with the titles. The rest follow `restOfShelves` later.
    property real shelvesMadeUntil: -1
    property bool allShelvesMade: false
    color: "black"

    // Making every card at once would hold back the first screen; the shelves below it are
    // made once it had its moment (they load their pictures behind it anyway).
    Timer {
        id: restOfShelves
        interval: 400
        running: page.shelvesMadeUntil >= 0 && !page.allShelvesMade
        onTriggered: page.allShelvesMade = true
    }
    focus: true
    Keys.onPressed: (event) => event.accepted = homeState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    HomeScreenState {
        id: homeState
        services: page.services
        pageWidth: page.width
    }

    // The sections, cross-faded: each fades in while it is the body and out when it is not.
    component Fading: Item {
        property bool current: false
        anchors.fill: parent
        opacity: current ? 1 : 0
        visible: opacity > 0
        // A section fading out takes no clicks or keys meant for the one fading in.
        enabled: current
        Behavior on opacity { NumberAnimation { duration: 350; easing.type: Easing.InOutQuad } }
    }

    // A gap that follows the shelf before it.
    component Gap: Item {
        property Item after
        width: 1
        visible: after ? after.visible : true
    }

    Item {
        id: bodies
        objectName: "homeBodies"
        anchors.fill: parent

        Fading {
            id: logoBody
            objectName: "homeLogo"
            current: homeState.body === HomeScreenState.LogoBody

            Image {
                id: logoPicture
                objectName: "homeLogoPicture"
                anchors.centerIn: parent
                width: page.layout.logoSize
                height: page.layout.logoSize
                source: "qrc:/Kavro/images/logo.webp"
                sourceSize: Qt.size(page.layout.logoSize * 2, page.layout.logoSize * 2)
                fillMode: Image.PreserveAspectFit
                smooth: true
                visible: status !== Image.Error
                SequentialAnimation on scale {
                    running: logoBody.visible
                    loops: Animation.Infinite
                    NumberAnimation { from: 0.94; to: 1.0; duration: 900; easing.type: Easing.InOutSine }
                    NumberAnimation { from: 1.0; to: 0.94; duration: 900; easing.type: Easing.InOutSine }
                }
            }
            KavroLogo {
                objectName: "homeLogoFallback"
                anchors.centerIn: parent
                visible: logoPicture.status === Image.Error
                size: page.layout.fallbackLogoSize
                showText: false
            }
        }

        Fading {
            objectName: "homeError"
            current: homeState.body === HomeScreenState.ErrorBody

            Column {
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 16
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "wifi-off"
                    size: 54
                    color: "#8E8E93"
                }
                PlainText {
                    objectName: "homeErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: homeState.error
                    color: "white"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                KavroButton {
                    objectName: "homeRetryButton"
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: KavroButton.Accent
                    icon: "refresh-cw"
                    text: "Reintentar"
                    onClicked: homeState.reload()
                }
            }
        }

        Fading {
            id: homeBody
            objectName: "homeBody"
            current: homeState.body === HomeScreenState.HomeBody

            Flickable {
                id: content
                objectName: "homeContent"
                anchors.fill: parent
                contentWidth: width
                // Always scrollable, also when short: a pull from the top reloads.
                contentHeight: Math.max(column.height, height + 1)
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragAndOvershootBounds
                clip: true
                onDragEnded: homeState.releasePull(-verticalOvershoot)

                Column {
                    id: column
                    width: content.width
                    // The first layout with the titles in place decides which shelves the
                    // first screen needs; the rest are made a moment later.
                    onPositioningComplete: if (!homeState.isLoading && homeState.body === HomeScreenState.HomeBody
                                               && page.shelvesMadeUntil < 0)
                                               page.shelvesMadeUntil = content.contentY + content.height

                    Item { width: 1; height: homeState.topInset }

                    Item {
                        id: kidsBanner
                        objectName: "homeKidsBanner"
                        visible: homeState.isKids
                        width: parent.width
                        height: strip.height

                        RectangularGlow {
                            anchors.fill: strip
                            glowRadius: 14
                            spread: 0.1
                            cornerRadius: strip.radius + glowRadius
                            color: Qt.rgba(0.063, 0.906, 1, 0.35)
                        }
                        Item {
                            id: strip
                            readonly property real radius: 18
                            x: page.layout.sidePadding
                            width: parent.width - 2 * page.layout.sidePadding
                            height: bannerRow.implicitHeight + 28

                            // Violet to cyan, corner to corner, inside the rounded shape.
                            Rectangle {
                                anchors.fill: parent
                                radius: strip.radius
                                color: "white"
                                layer.enabled: true
                                layer.effect: LinearGradient {
                                    start: Qt.point(0, 0)
                                    end: Qt.point(strip.width, strip.height)
                                    gradient: Gradient {
                                        GradientStop { position: 0; color: Qt.rgba(0.22, 0.075, 0.761, 0.85) }
                                        GradientStop { position: 1; color: Qt.rgba(0.063, 0.906, 1, 0.85) }
                                    }
                                }
                            }

                            Row {
                                id: bannerRow
                                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter
                                          leftMargin: 18; rightMargin: 18 }
                                spacing: 14
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "sparkles"
                                    size: 28
                                    color: "white"
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: bannerRow.width - 28 - changeButton.width - 2 * bannerRow.spacing
                                    spacing: 3
                                    PlainText {
                                        width: parent.width
                                        text: "Modo Niños Activo"
                                        color: "white"
                                        font.pixelSize: 17
                                        font.weight: Font.Bold
                                        elide: Text.ElideRight
                                    }
                                    PlainText {
                                        width: parent.width
                                        text: "Filtro seguro: visualizando únicamente contenido infantil, animación y anime."
                                        color: Qt.rgba(1, 1, 1, 0.9)
                                        font.pixelSize: 13
                                        wrapMode: Text.WordWrap
                                    }
                                }
                                KavroButton {
                                    id: changeButton
                                    objectName: "homeKidsChangeButton"
                                    anchors.verticalCenter: parent.verticalCenter
                                    style: KavroButton.Solid
                                    text: "Cambiar"
                                    fontSize: 13
                                    horizontalPadding: 14
                                    onClicked: homeState.openProfilePicker()
                                }
                            }
                        }
                    }
                    Gap { after: kidsBanner; height: page.layout.shelfGap }

                    Loader {
                        id: billboardLoader
                        objectName: "homeBillboardLoader"
                        // Made once the titles are there: whether it advances is decided at creation.
                        active: homeState.heroItems.count > 0
                        visible: active
                        width: parent.width
                        sourceComponent: HeroBillboard {
                            width: column.width
                            items: homeState.heroItems
                            page: homeState
                            onPlay: (item) => homeState.openDetail(item)
                            onMoreInfo: (item) => homeState.openDetail(item)
                        }
                    }
                    Gap { after: billboardLoader; height: page.layout.shelfGap }

                    ContinueWatchingShelf {
                        id: continueShelf
                        picturesHeld: y >= content.contentY + content.height
                        objectName: "homeContinueShelf"
                        width: parent.width
                        items: homeState.continueWatching
                        onResumeClicked: (item) => homeState.resume(item)
                        onRemoveClicked: (item) => homeState.removeFromHistory(item)
                    }
                    Gap { after: continueShelf; height: 8 }

                    MediaShelf {
                        id: forYouShelf
                        picturesHeld: y >= content.contentY + content.height
                        made: page.allShelvesMade || y < page.shelvesMadeUntil
                        objectName: "homeForYouShelf"
                        visible: homeState.showsForYou
                        width: parent.width
                        title: page.titles.forYou
                        items: homeState.recommendations
                        onItemClicked: (item) => homeState.openDetail(item)
                    }
                    Gap { after: forYouShelf; height: page.layout.shelfGap }

                    MediaShelf {
                        id: top10Shelf
                        picturesHeld: y >= content.contentY + content.height
                        made: page.allShelvesMade || y < page.shelvesMadeUntil
                        objectName: "homeTop10Shelf"
                        width: parent.width
                        title: page.titles.top10
                        items: homeState.top10Items
                        showRank: true
                        onItemClicked: (item) => homeState.openDetail(item)
                    }
                    Gap { after: top10Shelf; height: page.layout.shelfGap }

                    MediaShelf {
                        id: moviesShelf
                        picturesHeld: y >= content.contentY + content.height
                        made: page.allShelvesMade || y < page.shelvesMadeUntil
                        objectName: "homeMoviesShelf"
                        width: parent.width
                        title: page.titles.movies
                        items: homeState.movies
                        seeAllVisible: true
                        onItemClicked: (item) => homeState.openDetail(item)
                        onSeeAllClicked: homeState.selectTab(HomeScreenState.MoviesTab)
                    }
                    Gap { after: moviesShelf; height: page.layout.shelfGap }

                    MediaShelf {
                        id: seriesShelf
                        picturesHeld: y >= content.contentY + content.height
                        made: page.allShelvesMade || y < page.shelvesMadeUntil
                        objectName: "homeSeriesShelf"
                        width: parent.width
                        title: page.titles.series
                        items: homeState.series
                        seeAllVisible: true
                        onItemClicked: (item) => homeState.openDetail(item)
                        onSeeAllClicked: homeState.selectTab(HomeScreenState.SeriesTab)
                    }
                    Gap { after: seriesShelf; height: page.layout.shelfGap }

                    MediaShelf {
                        id: animeShelf
                        picturesHeld: y >= content.contentY + content.height
                        made: page.allShelvesMade || y < page.shelvesMadeUntil
                        objectName: "homeAnimeShelf"
                        width: parent.width
                        title: page.titles.anime
                        items: homeState.anime
                        seeAllVisible: true
                        onItemClicked: (item) => homeState.openDetail(item)
                        onSeeAllClicked: homeState.selectTab(HomeScreenState.AnimeTab)
                    }
                    Gap { after: animeShelf; height: page.layout.shelfGap }

                    Item { objectName: "homeEndGap"; width: 1; height: page.layout.endGap }
                }
            }

            // Pull-to-refresh indicator, following the pull.
            Rectangle {
                objectName: "homePullIndicator"
                visible: content.verticalOvershoot < 0
                anchors.horizontalCenter: parent.horizontalCenter
                y: homeState.topInset + Math.min(-content.verticalOvershoot, 120) - height
                width: 40
                height: 40
                radius: 20
                color: "#141416"
                KavroSpinner {
                    anchors.centerIn: parent
                    size: 24
                    strokeWidth: 2.5
                    color: AppleTvTheme.darkTheme.primary
                }
            }
        }

        Fading {
            objectName: "homeCatalogBody"
            current: homeState.body === HomeScreenState.CatalogBody
            Loader {
                id: catalogLoader
                objectName: "homeCatalogLoader"
                anchors.fill: parent
                active: homeState.catalogOpened
                sourceComponent: CategoryCatalogView {
                    embedded: true
                    type: homeState.catalogType
                    title: homeState.catalogTitle
                    itemTapAction: homeState.openDetailAction
                    services: page.services
                }
            }
        }

        Fading {
            objectName: "homePlansBody"
            current: homeState.body === HomeScreenState.PlansBody
            Loader {
                objectName: "homePlansLoader"
                anchors.fill: parent
                active: homeState.plansOpened
                sourceComponent: PlansScreen {
                    embedded: true
                    services: page.services
                }
            }
        }
    }

    GlassNavigationBar {
        objectName: "homeTopBar"
        visible: homeState.showsTopBar
        anchors.top: parent.top
        width: parent.width
        isCompact: page.layout.narrow
        currentIndex: homeState.selectedTab
        user: homeState.currentUser
        services: page.services
        backdropSource: bodies
        onTabSelected: (index) => homeState.selectTab(index)
        onSearchTap: homeState.openSearch()
        onProfileTap: homeState.openProfile()
        onLoginTap: homeState.openLogin()
    }

    GlassBottomNavigationBar {
        objectName: "homeBottomBar"
        visible: homeState.showsBottomBar
        anchors.bottom: parent.bottom
        width: parent.width
        currentIndex: homeState.selectedTab
        backdropSource: bodies
        onTabSelected: (index) => homeState.selectTab(index)
    }
}
