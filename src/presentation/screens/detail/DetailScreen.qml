import QtQuick
import Kavro

// One catalog title: collapsing backdrop header, the title's facts, "Reproducir" and "Mi Lista",
// the synopsis, the season and quality selectors and the playable entries.
Rectangle {
    id: page
    objectName: "detailScreen"
    property ScreenServices services: null
    property mediaItem item
    property pageAction loginRequiredAction
    readonly property alias screenState: screenState
    color: "black"
    focus: true
    Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    DetailScreenState {
        id: screenState
        services: page.services
        item: page.item
        loginRequiredAction: page.loginRequiredAction
        windowHeight: page.Window.height > 0 ? page.Window.height : page.height
    }

    // Everything the dialog's glass blurs; opaque, or the glass would show the page unblurred
    // through its transparent parts.
    Rectangle {
        id: pageContent
        anchors.fill: parent
        color: "black"

        Flickable {
            id: scroller
            objectName: "detailScroller"
            anchors.fill: parent
            contentWidth: width
            // Always scrollable, so the header can collapse and stretch.
            contentHeight: Math.max(body.y + body.height, height + 1)
            boundsBehavior: Flickable.DragAndOvershootBounds

            Column {
                id: body
                objectName: "detailBody"
                x: 32
                y: screenState.headerHeight
                width: scroller.width - 64
                topPadding: 16
                bottomPadding: 16
                spacing: 14

                Flow {
                    width: parent.width
                    spacing: 10
                    Rectangle {
                        objectName: "kindBadge"
                        width: kind.implicitWidth + 16
                        height: 22
                        radius: 11
                        color: AppleTvTheme.darkTheme.primary
                        PlainText {
                            id: kind
                            anchors.centerIn: parent
                            text: screenState.kindText
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            font.letterSpacing: 0.8
                        }
                    }
                    PlainText {
                        visible: screenState.item.year !== ""
                        height: 22
                        verticalAlignment: Text.AlignVCenter
                        text: screenState.item.year
                        color: "#8E8E93"
                        font.pixelSize: 14
                    }
                    Row {
                        objectName: "ratingRow"
                        visible: screenState.ratingText !== ""
                        height: 22
                        spacing: 4
                        Icon { anchors.verticalCenter: parent.verticalCenter; size: 15; name: "star"; color: "#FFD60A" }
                        PlainText {
                            objectName: "ratingText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: screenState.ratingText
                            font.pixelSize: 14
                            font.weight: Font.Bold
                        }
                    }
                }

                PlainText {
                    objectName: "detailTitle"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: screenState.item.title
                    font.pixelSize: 34
                    font.weight: Font.Bold
                    font.letterSpacing: -0.5
                }

                Flow {
                    objectName: "genreChips"
                    visible: screenState.item.genres.length > 0
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: screenState.item.genres
                        delegate: Rectangle {
                            required property string modelData
                            width: genre.implicitWidth + 20
                            height: 26
                            radius: 13
                            color: Qt.rgba(1, 1, 1, 0.08)
                            border.width: 0.8
                            border.color: Qt.rgba(1, 1, 1, 0.12)
                            PlainText { id: genre; anchors.centerIn: parent; text: parent.modelData; color: "#AEAEB2"; font.pixelSize: 12 }
                        }
                    }
                }

                Flow {
                    width: parent.width
                    spacing: 12
                    KavroButton {
                        objectName: "playButton"
                        style: KavroButton.Solid
                        icon: "play"
                        text: "Reproducir"
                        fontWeight: Font.Bold
                        cornerRadius: height / 2
                        horizontalPadding: 26
                        onClicked: screenState.play()
                    }
                    KavroButton {
                        objectName: "watchlistButton"
                        style: KavroButton.Outlined
                        icon: screenState.isInWatchlist ? "check" : "plus"
                        text: screenState.isInWatchlist ? "En Mi Lista" : "Mi Lista"
                        fillColor: screenState.isInWatchlist ? Qt.rgba(0, 0.478, 1, 0.22) : Qt.rgba(1, 1, 1, 0.1)
                        labelColor: screenState.isInWatchlist ? "#64D2FF" : "white"
                        cornerRadius: height / 2
                        onClicked: screenState.toggleWatchlist()
                    }
                }

                Column {
                    visible: screenState.item.synopsis !== ""
                    width: parent.width
                    spacing: 8
                    topPadding: 6
                    PlainText { text: "Sinopsis"; font.pixelSize: 18; font.weight: Font.Bold }
                    PlainText {
                        objectName: "synopsis"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: screenState.item.synopsis
                        color: "#AEAEB2"
                        font.pixelSize: 15
                        lineHeight: 1.5
                    }
                }

                Flow {
                    objectName: "selectors"
                    visible: screenState.showsSelectors
                    width: parent.width
                    spacing: 12
                    Row {
                        visible: screenState.showsSeasonSelector
                        spacing: 10
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Temporada:"; color: "#AEAEB2"; font.pixelSize: 14; font.weight: Font.DemiBold
                        }
                        DetailSelector {
                            id: seasonSelector
                            objectName: "seasonSelector"
                            icon: "tv"
                            text: screenState.seasonSelectorText
                            Repeater {
                                model: screenState.seasons
                                delegate: DetailSelectorItem {
                                    required property season item
                                    required property int index
                                    objectName: "seasonChoice" + index
                                    icon: "tv"
                                    text: item.title
                                    pillText: screenState.seasonEpisodesText(item.episodesTotal)
                                    selected: index === screenState.seasonSelectorIndex
                                    onClicked: {
                                        seasonSelector.menuOpen = false
                                        screenState.selectSeason(index)
                                    }
                                }
                            }
                        }
                    }
                    Row {
                        visible: screenState.showsQualitySelector
                        spacing: 10
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Calidad:"; color: "#AEAEB2"; font.pixelSize: 14; font.weight: Font.DemiBold
                        }
                        DetailSelector {
                            id: qualitySelector
                            objectName: "qualitySelector"
                            icon: "video"
                            text: screenState.qualitySelectorValue
                            Repeater {
                                model: screenState.qualities
                                delegate: DetailSelectorItem {
                                    required property string modelData
                                    required property int index
                                    objectName: "qualityChoice" + index
                                    icon: "video"
                                    text: modelData
                                    selectedColor: AppleTvTheme.darkTheme.primary
                                    selected: modelData === screenState.qualitySelectorValue
                                    onClicked: {
                                        qualitySelector.menuOpen = false
                                        screenState.selectQuality(modelData)
                                    }
                                }
                            }
                        }
                    }
                }

                Item {
                    visible: screenState.isLoadingEpisodes
                    width: parent.width
                    height: skeleton.height + 2 * 12
                    SkeletonEpisodeList {
                        id: skeleton
                        objectName: "episodeSkeleton"
                        y: 12
                        width: parent.width
                        count: 4
                    }
                }

                Column {
                    objectName: "entries"
                    visible: screenState.showsEntries
                    width: parent.width
                    spacing: 12
                    bottomPadding: 48
                    Item {
                        width: parent.width
                        height: 34
                        PlainText {
                            objectName: "entriesHeading"
                            anchors { left: parent.left; right: countPill.left; rightMargin: 12; verticalCenter: parent.verticalCenter }
                            text: screenState.entriesHeading
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 20
                            font.weight: Font.Bold
                        }
                        Rectangle {
                            id: countPill
                            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                            width: countText.implicitWidth + 20
                            height: 26
                            radius: 13
                            color: Qt.rgba(1, 1, 1, 0.08)
                            PlainText {
                                id: countText
                                objectName: "entriesCount"
                                anchors.centerIn: parent
                                text: screenState.entriesCountText
                                color: "#AEAEB2"
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    Repeater {
                        model: screenState.episodes
                        delegate: DetailEntryRow {
                            required property episode item
                            required property int index
                            objectName: "entryRow" + index
                            width: parent.width
                            look: screenState.rowLookFor(width)
                            entry: item
                            onClicked: screenState.playEpisode(item)
                        }
                    }
                }
            }
        }

        // The collapsing header: over the top of the page, never lower than its 56-high bar,
        // taller (its picture zoomed) while the page is pulled down.
        Item {
            id: header
            objectName: "detailHeader"
            width: parent.width
            height: Math.max(56, screenState.headerHeight - scroller.contentY)
            clip: true

            Rectangle { anchors.fill: parent; color: "#0A0A0C" }
            KavroNetworkImage {
                id: backdrop
                objectName: "detailBackdrop"
                anchors.fill: parent
                visible: screenState.backdropUrl !== ""
                url: screenState.backdropUrl
                alignment: Qt.AlignTop | Qt.AlignHCenter
                memCacheWidth: 1920
                fadeDuration: 250
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.4) }
                    GradientStop { position: 0.3; color: "transparent" }
                    GradientStop { position: 0.7; color: Qt.rgba(0, 0, 0, 0.6) }
                    GradientStop { position: 1; color: "black" }
                }
            }
        }
        GlassBackdrop {
            id: backGlass
            anchors.fill: backButton
            sourceItem: header
        }
        GlassCircleButton {
            id: backButton
            objectName: "detailBackButton"
            x: 16
            y: 9
            icon: "arrow-left"
            accessibleName: "Volver"
            backdrop: backGlass
            onClicked: screenState.goBack()
        }
    }

    PlanLimitDialog {
        open: screenState.planLimitDialogOpen
        message: screenState.planLimitText
        backdropSource: pageContent
        onPlansChosen: screenState.openPlans()
        onDismissed: screenState.closePlanLimitDialog()
    }
}
