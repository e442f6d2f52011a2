import QtQuick
import Kavro

// The browsing pieces as the home page will hold them: a scrolling column with the billboard
// on top, the glass top bar over it, and the bottom bar on narrow windows. Counts what the
// pieces report.
Rectangle {
    id: scene
    width: 1280
    height: 720
    color: "black"

    property var user: null
    property ScreenServices services: null
    property RecordListModel heroItems: null
    property int billboardInterval: 8000
    property int selectedTab: 0
    property int tabSelections: 0
    property int searchTaps: 0
    property int loginTaps: 0
    property int profileTaps: 0
    property string played
    property string infoAsked
    property int plays: 0
    readonly property bool compact: NavigationMetrics.isCompact(width)

    Flickable {
        id: content
        objectName: "sceneContent"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        Column {
            id: column
            width: content.width
            HeroBillboard {
                id: billboard
                objectName: "heroBillboard"
                width: parent.width
                items: scene.heroItems
                interval: scene.billboardInterval
                onPlay: (item) => { scene.played = item.title; scene.plays += 1 }
                onMoreInfo: (item) => scene.infoAsked = item.title
            }
            Repeater {
                model: 8
                delegate: Rectangle {
                    required property int index
                    width: column.width
                    height: 150
                    color: index % 2 ? "#17171C" : "#22222A"
                    Row {
                        x: 28; y: 20
                        spacing: 12
                        Repeater {
                            model: 8
                            delegate: Rectangle {
                                required property int index
                                width: 80; height: 110; radius: 12
                                color: Qt.hsla(index / 8, 0.55, 0.45, 1)
                            }
                        }
                    }
                }
            }
        }
    }

    GlassNavigationBar {
        objectName: "topBar"
        anchors.top: parent.top
        width: parent.width
        isCompact: scene.compact
        currentIndex: scene.selectedTab
        user: scene.user
        services: scene.services
        backdropSource: content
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
        backdropSource: content
        onTabSelected: (index) => { scene.selectedTab = index; scene.tabSelections += 1 }
    }
}
