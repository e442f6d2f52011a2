import QtQuick
import Kavro

// One title of the billboard: its backdrop under two scrims, then kind, rating and seasons,
// the title, year and genres, the synopsis and the two buttons. The buttons report the title
// of this page (never an index into a list that may have changed meanwhile).
Item {
    id: heroPage
    required property mediaItem item
    required property int index
    property heroBillboardLayout layout
    // The page the billboard shows: only its buttons are on the keyboard's Tab walk.
    property bool current: false

    signal play(mediaItem item)
    signal moreInfo(mediaItem item)

    objectName: "heroPage" + index
    clip: true

    Item {
        id: backdropLayer
        anchors.fill: parent
        Rectangle { anchors.fill: parent; color: "#0A0A0C" }
        KavroNetworkImage {
            objectName: "heroBackdrop"
            anchors.fill: parent
            visible: url !== ""
            url: HeroBillboardMetrics.backdropUrl(heroPage.item)
            fit: Image.PreserveAspectCrop
            alignment: Qt.AlignTop | Qt.AlignHCenter
            memCacheWidth: 1920
            fadeDuration: 250
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 0.4; color: Qt.rgba(0, 0, 0, 0.33) }
                GradientStop { position: 0.72; color: Qt.rgba(0, 0, 0, 0.8) }
                GradientStop { position: 1; color: "black" }
            }
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.95) }
                GradientStop { position: 0.45; color: Qt.rgba(0, 0, 0, 0.5) }
                GradientStop { position: 0.88; color: "transparent" }
            }
        }
    }

    // One blur for the frosted pieces of the text block; it moves with the page.
    GlassBackdrop { id: textGlass; anchors.fill: textBlock; sourceItem: backdropLayer; singlePass: true }

    Column {
        id: textBlock
        objectName: "heroText"
        x: heroPage.layout.textLeft
        width: heroPage.layout.textWidth
        anchors.bottom: parent.bottom
        anchors.bottomMargin: heroPage.layout.textBottom

        Flow {
            width: parent.width
            spacing: 6
            Rectangle {
                objectName: "heroKind"
                width: kindLabel.implicitWidth + 14
                height: kindLabel.implicitHeight + 6
                radius: 6
                color: "#007AFF"
                PlainText {
                    id: kindLabel
                    anchors.centerIn: parent
                    text: HeroBillboardMetrics.kindLabel(heroPage.item.type)
                    color: "white"
                    font.pixelSize: 10
                    font.weight: Font.Bold
                    font.letterSpacing: 0.6
                }
            }
            Row {
                visible: heroPage.item.rating !== ""
                height: kindLabel.implicitHeight + 6
                spacing: 4
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 14; height: 14; size: 14
                    name: "star"
                    color: "#FFD60A"
                }
                PlainText {
                    objectName: "heroRating"
                    anchors.verticalCenter: parent.verticalCenter
                    text: heroPage.item.rating
                    color: "white"
                    font.pixelSize: 12
                    font.weight: Font.Bold
                }
            }
            GlassBadge {
                objectName: "heroSeasons"
                visible: text !== ""
                backdrop: textGlass
                radius: 5
                tint: Qt.rgba(1, 1, 1, 0.1)
                borderColor: Qt.rgba(1, 1, 1, 0.2)
                text: HeroBillboardMetrics.seasonsBadge(heroPage.item)
                fontSize: 10
                fontWeight: Font.Bold
                letterSpacing: 0.5
                paddingH: 6
                paddingV: 2
            }
        }
        Item { width: 1; height: heroPage.layout.badgesGap }
        PlainText {
            objectName: "heroTitle"
            width: parent.width
            text: heroPage.item.title
            color: "white"
            font.pixelSize: heroPage.layout.titleSize
            font.weight: Font.Black
            font.letterSpacing: -0.6
            lineHeight: 1.15
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Item { width: 1; height: 6 }
        PlainText {
            objectName: "heroMeta"
            visible: text !== ""
            width: parent.width
            text: HeroBillboardMetrics.metaLine(heroPage.item, heroPage.layout.compact)
            color: "#8E8E93"
            font.pixelSize: 12
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Item { width: 1; height: heroPage.layout.metaGap }
        PlainText {
            objectName: "heroSynopsis"
            visible: heroPage.layout.showsSynopsis && text !== ""
            width: parent.width
            text: heroPage.item.synopsis
            color: "#8E8E93"
            font.pixelSize: heroPage.layout.synopsisSize
            lineHeight: 1.4
            wrapMode: Text.Wrap
            maximumLineCount: heroPage.layout.synopsisLines
            elide: Text.ElideRight
        }
        Item { width: 1; height: heroPage.layout.buttonsGap }
        Flow {
            width: parent.width
            spacing: 12
            KavroButton {
                objectName: "heroPlayButton"
                activeFocusOnTab: heroPage.current
                style: KavroButton.Solid
                elevated: true
                height: heroPage.layout.playIconSize + 2 * heroPage.layout.buttonPaddingY
                cornerRadius: 24
                horizontalPadding: heroPage.layout.playPaddingX
                text: "Reproducir"
                icon: "play"
                iconSize: heroPage.layout.playIconSize
                fontSize: heroPage.layout.buttonFontSize
                fontWeight: Font.Bold
                onClicked: heroPage.play(heroPage.item)
            }
            KavroButton {
                objectName: "heroInfoButton"
                activeFocusOnTab: heroPage.current
                style: KavroButton.Frosted
                backdrop: textGlass
                height: heroPage.layout.infoIconSize + 2 * heroPage.layout.buttonPaddingY
                cornerRadius: 24
                horizontalPadding: heroPage.layout.infoPaddingX
                text: "Más información"
                icon: "info"
                iconSize: heroPage.layout.infoIconSize
                fontSize: heroPage.layout.buttonFontSize
                fontWeight: Font.DemiBold
                onClicked: heroPage.moreInfo(heroPage.item)
            }
        }
    }
}
