import QtQuick
import Kavro

// The browsing pieces on one scrolling page, the way the home page stacks them: "Continuar
// viendo", a top-10 shelf, a shelf of titles with "Ver todo" and one of series. Every action
// is recorded for the test.
Rectangle {
    id: scene
    color: "black"

    property var history: null
    property var top10: null
    property var movies: null
    property var series: null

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
            topPadding: 16
            bottomPadding: 32
            spacing: 16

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
}
