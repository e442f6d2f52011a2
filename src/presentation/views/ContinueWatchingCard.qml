import QtQuick
import Kavro

// One unfinished title in "Continuar viendo": a 16:9 card with the kind, the title, the episode
// or the time left and a progress bar. Pointer and keyboard focus share the raised look, which
// also shows the remove button (reachable with Tab from the card). clicked() resumes;
// removeClicked() only removes, it never also resumes.
PressableCard {
    id: card

    property watchHistoryItem item
    // Out of sight for now (see KavroNetworkImage.held).
    property bool pictureHeld: false
    signal removeClicked()

    readonly property var metrics: CardMetrics.continueCard(width)
    readonly property bool removeShown: highlighted

    accessibleName: item.title
    cornerRadius: metrics.outerRadius
    showFocusRing: false  // focus has the raised look
    focusScale: 1.05
    pressedScale: 0.94
    pressDuration: 80
    scaleDuration: 220
    highlighted: hovered || activeFocus || removeButton.hovered || removeButton.activeFocus

    CardFrame {
        id: frame
        objectName: "cardBody"
        anchors.fill: parent

        highlighted: card.highlighted
        url: CardMetrics.continuePicture(card.item)
        memCacheWidth: 500
        memCacheHeight: 281
        pictureHeld: card.pictureHeld
        outerRadius: card.metrics.outerRadius
        imageRadius: card.metrics.imageRadius
        glossHeight: card.metrics.glossHeight
        glossRestOpacity: 0.12
        scrimClearUntil: 0.35
        scrimMidAt: 0.65
        scrimEndAlpha: 0.94
        restShadowAlpha: 0.5
        restShadowBlur: card.metrics.restShadowBlur
        restShadowOffsetY: 6
        glowBlur: card.metrics.glowBlur
        glowSpread: card.metrics.glowSpread
        glowOffsetY: 8
        accentGlowColor: Qt.rgba(0.392, 0.824, 1, 0.25)
        accentGlowBlur: card.metrics.accentGlowBlur
        accentGlowSpread: 0
        playDiameter: card.metrics.playDiameter
        playIconSize: card.metrics.playIconSize

        pictureOverlay: Rectangle {
            objectName: "progressTrack"
            anchors.bottom: parent.bottom
            width: parent.width
            height: card.metrics.progressHeight
            color: Qt.rgba(1, 1, 1, 0.22)
            Rectangle {
                objectName: "progressFill"
                width: parent.width * card.item.progress
                height: parent.height
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#007AFF" }
                    GradientStop { position: 1; color: "#64D2FF" }
                }
            }
        }

        GlassBackdrop {
            id: strip
            x: 0.8
            y: 0.8
            width: parent.width - 1.6
            height: 2 * card.metrics.cornerInset + kindBadge.height
            sourceItem: frame.pictureDrawing
            singlePass: true
            settling: frame.pictureFading
        }
        GlassBadge {
            id: kindBadge
            objectName: "typeBadge"
            x: card.metrics.cornerInset
            y: card.metrics.cornerInset
            backdrop: strip
            radius: card.metrics.badgeRadius
            borderColor: Qt.rgba(1, 1, 1, 0.2)
            text: CardMetrics.typeBadgeText(card.item.type)
            fontSize: card.metrics.badgeFontSize
            letterSpacing: 0.6
            paddingH: card.metrics.badgePaddingH
            paddingV: card.metrics.badgePaddingV
        }

        Column {
            anchors {
                left: parent.left
                right: parent.right
                bottom: parent.bottom
                margins: card.metrics.textInset
            }
            spacing: 2
            PlainText {
                objectName: "cardTitle"
                width: parent.width
                text: card.item.title
                font.pixelSize: card.metrics.titleFontSize
                font.weight: Font.Bold
                font.letterSpacing: -0.2
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            PlainText {
                objectName: "cardSubtitle"
                width: parent.width
                text: CardMetrics.continueSubtitle(card.item)
                color: "#64D2FF"
                font.pixelSize: card.metrics.subtitleFontSize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    overlay: Pressable {
        id: removeButton
        objectName: "removeButton"
        anchors.right: parent.right
        anchors.rightMargin: card.metrics.cornerInset
        y: card.metrics.cornerInset
        width: 24
        height: 24
        cornerRadius: 12
        visible: card.removeShown
        accessibleName: "Quitar de Continuar viendo"
        onClicked: card.removeClicked()

        Rectangle {
            anchors.fill: parent
            radius: 12
            color: removeButton.hovered ? Qt.rgba(0, 0, 0, 0.8) : Qt.rgba(0, 0, 0, 0.6)
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.2)
        }
        Icon {
            anchors.centerIn: parent
            name: "x"
            size: 14
            color: "white"
        }
    }
}
