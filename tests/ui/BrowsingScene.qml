import QtQuick
import Kavro

// The browsing pieces on one page, the way the home page stacks them: a scrolling column with
// the billboard, "Continuar viendo", a top-10 shelf, a shelf of titles with "Ver todo" and one
// of series; the glass top bar over it, and the bottom bar on narrow windows. A piece whose list
// is left empty takes no space. Every action is recorded for the test.
Rectangle {
    id: scene
    width: 1280
    height: 720
    color: "black"

    // RecordListModels (or null).
    property var heroItems: null
    property var history: null
    property var top10: null
    property var movies: null
    property var series: null

    // A userProfile, or null while signed out; whose active profile the top bar follows.
    property var user: null
    property ScreenServices services: null
    property int billboardInterval: 8000
    readonly property bool compact: NavigationMetrics.isCompact(width)
    readonly property real topBarHeight: topBar.height

    property int selectedTab: 0
    property int tabSelections: 0
    property int searchTaps: 0
    property int loginTaps: 0
    property int profileTaps: 0
    property string played
    property string infoAsked
    property int plays: 0
    property int tapCount: 0
    property string lastTapped
    property int seeAllCount: 0
    property string lastResumed
    property int resumeCount: 0
    property string lastRemoved
    property int removeCount: 0

    Flickable {
        id: page
        objectName: "page"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column
            width: page.width
            bottomPadding: scene.compact ? 92 : 32
            spacing: 16

            HeroBillboard {
                objectName: "heroBillboard"
                width: parent.width
                items: scene.heroItems
                interval: scene.billboardInterval
                onPlay: (item) => { scene.played = item.title; scene.plays += 1 }
                onMoreInfo: (item) => scene.infoAsked = item.title
            }
            // Room for the top bar when there is no billboard under it.
            Item {
                width: 1
                height: scene.topBarHeight - column.spacing
                visible: !scene.heroItems || scene.heroItems.count === 0
            }
            ContinueWatchingShelf {
                objectName: "continueShelf"
                width: parent.width
                items: scene.history
                onResumeClicked: (item) => { scene.lastResumed = item.mediaId; scene.resumeCount += 1 }
                onRemoveClicked: (item) => { scene.lastRemoved = item.mediaId; scene.removeCount += 1 }
            }
            MediaShelf {
                objectName: "top10Shelf"
                width: parent.width
                title: "Top 10 en KAVRO"
                items: scene.top10
                showRank: true
                onItemClicked: (item) => { scene.lastTapped = item.id; scene.tapCount += 1 }
            }
            MediaShelf {
                objectName: "moviesShelf"
                width: parent.width
                title: "Películas"
                items: scene.movies
                seeAllVisible: true
                onItemClicked: (item) => { scene.lastTapped = item.id; scene.tapCount += 1 }
                onSeeAllClicked: scene.seeAllCount += 1
            }
            MediaShelf {
                objectName: "seriesShelf"
                width: parent.width
                title: "Series"
                items: scene.series
                seeAllVisible: true
                onItemClicked: (item) => { scene.lastTapped = item.id; scene.tapCount += 1 }
            }
        }
    }

    GlassNavigationBar {
        id: topBar
        objectName: "topBar"
        anchors.top: parent.top
        width: parent.width
        isCompact: scene.compact
        currentIndex: scene.selectedTab
        user: scene.user
        services: scene.services
        backdropSource: page
        onTabSelected: (index) => { scene.selectedTab = index; scene.tabSelections += 1 }
        onSearchTap: scene.searchTaps += 1
        onLoginTap: scene.loginTaps += 1
        onProfileTap: scene.profileTaps += 1
    }

    GlassBottomNavigationBar {
        objectName: "bottomBar"
        visible: scene.compact
        anchors.bottom: parent.bottom
        width: parent.width
        currentIndex: scene.selectedTab
        backdropSource: page
        onTabSelected: (index) => { scene.selectedTab = index; scene.tabSelections += 1 }
    }
}
