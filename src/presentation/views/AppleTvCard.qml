import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// A title as a poster card. Without a rank it fills the size it is given (a grid's cell), or
// posterWidth × posterHeight. With a rank it is the top-10 card: the poster at the right and the
// rank numeral behind it, hanging out to the left and below; only the poster grows and shrinks.
// Pointer and keyboard focus share the raised look; clicked() on click, Enter, Select or Space.
PressableCard {
    id: card

    property mediaItem item
    property int rank: 0
    property real posterWidth: 160
    property real posterHeight: posterWidth * 1.5
    // Out of sight for now (see KavroNetworkImage.held).
    property bool pictureHeld: false

    readonly property bool ranked: rank > 0
    readonly property var top10: CardMetrics.top10(posterWidth, posterHeight)
    // The width the poster is laid out at; its size class follows from it.
    readonly property real layoutWidth: ranked ? top10.cardWidth : width
    readonly property var metrics: CardMetrics.poster(layoutWidth)

    implicitWidth: ranked ? top10.viewWidth : posterWidth
    implicitHeight: ranked ? top10.viewHeight : posterHeight
    accessibleName: item.title
    cornerRadius: metrics.outerRadius
    showFocusRing: false  // focus has the raised look
    focusScale: 1.06
    pressedScale: 0.94
    pressDuration: 80
    scaleDuration: 220
    scalesItself: !ranked

    component NumeralText: PlainText {
        text: card.rank
        font.pixelSize: card.top10.numeralFontSize
        font.weight: Font.Black
        font.letterSpacing: card.top10.numeralLetterSpacing
        lineHeight: 0.9
    }

    // Built for the top-10 cards only: its gradient and shadow are many items each.
    Loader {
        active: card.ranked
        x: 0
        y: card.height + card.top10.numeralDrop - height
        sourceComponent: Item {
            objectName: "rankNumeral"
            width: numeralShape.width
            height: numeralShape.height

            Item {
                id: numeralShape
                // Room for the last digit's ink past its tightened advance.
                width: numeralText.implicitWidth - card.top10.numeralLetterSpacing
                height: numeralText.implicitHeight
                visible: false
                NumeralText { id: numeralText }
            }
            // The shadow: the numeral in black, blurred (about a Gaussian of radius 8) by our
            // one-pass blur, drawn 4 down and right, once into a texture of its own.
            Item {
                id: shadowShape
                width: numeralShape.width
                height: numeralShape.height
                visible: false
                NumeralText { color: "black" }
            }
            ShaderEffectSource {
                id: shadowCapture
                sourceItem: shadowShape
                sourceRect: Qt.rect(-8, -8, shadowShape.width + 16, shadowShape.height + 16)
                width: shadowShape.width + 16
                height: shadowShape.height + 16
                visible: false
            }
            ShaderEffect {
                x: 4 - 8
                y: 4 - 8
                width: shadowCapture.width
                height: shadowCapture.height
                property Item source: shadowCapture
                property size texel: Qt.size(1 / width, 1 / height)
                fragmentShader: "qrc:/Kavro/shaders/glassblur.frag.qsb"
                layer.enabled: true
            }
            LinearGradient {
                id: numeralFill
                anchors.fill: parent
                source: numeralShape
                start: Qt.point(0, 0)
                end: Qt.point(0, height)
                gradient: Gradient {
                    GradientStop { position: 0; color: "#E5E5EA" }
                    GradientStop { position: 0.55; color: "#8E8E93" }
                    GradientStop { position: 1; color: "#3A3A3C" }
                }
            }
        }
    }

    CardFrame {
        id: frame
        objectName: "cardBody"
        anchors.right: parent.right
        width: card.layoutWidth
        height: card.height
        scale: card.ranked ? card.lookScale : 1

        highlighted: card.highlighted
        url: card.item.imageUrl
        memCacheWidth: 360
        memCacheHeight: 540
        placeholder: Component { SkeletonCard { radius: 16 } }
        pictureHeld: card.pictureHeld
        outerRadius: card.metrics.outerRadius
        imageRadius: card.metrics.imageRadius
        glossHeight: card.metrics.glossHeight
        glowBlur: card.metrics.glowBlur
        glowSpread: card.metrics.glowSpread
        accentGlowBlur: card.metrics.accentGlowBlur
        accentGlowSpread: card.metrics.accentGlowSpread
        restShadowBlur: card.metrics.restShadowBlur
        playDiameter: card.metrics.playDiameter
        playIconSize: card.metrics.playIconSize
        playIconNudge: card.metrics.playIconNudge

        // One blur of the poster's top strip for both badges. It moves with the poster, so a
        // small capture cannot shimmer; one pass over it looks the same as the full chain.
        GlassBackdrop {
            id: strip
            x: 0.8
            y: 0.8
            width: parent.width - 1.6
            height: 2 * card.metrics.badgeInset + typeBadge.height
            sourceItem: frame.pictureDrawing
            singlePass: true
            settling: frame.pictureFading
        }
        GlassBadge {
            id: typeBadge
            objectName: "typeBadge"
            x: card.metrics.badgeInset
            y: card.metrics.badgeInset
            backdrop: strip
            radius: card.metrics.badgeRadius
            text: CardMetrics.typeBadgeText(card.item.type)
            fontSize: card.metrics.badgeFontSize
            letterSpacing: card.metrics.typeBadgeLetterSpacing
            paddingH: card.metrics.badgePaddingH
            paddingV: card.metrics.badgePaddingV
        }
        // Made only for a title that has seasons to show (most cards have none).
        Loader {
            readonly property string text: CardMetrics.seasonsBadgeText(card.item, card.layoutWidth)
            anchors.right: parent.right
            anchors.rightMargin: card.metrics.badgeInset
            y: card.metrics.badgeInset
            active: text !== ""
            sourceComponent: GlassBadge {
                objectName: "seasonsBadge"
                backdrop: strip
                radius: card.metrics.badgeRadius
                tint: Qt.rgba(0, 0.478, 1, 0.35)
                borderColor: Qt.rgba(0.392, 0.824, 1, 0.5)
                text: parent.text
                fontSize: card.metrics.badgeFontSize
                letterSpacing: 0.4
                paddingH: card.metrics.badgePaddingH
                paddingV: card.metrics.badgePaddingV
            }
        }

        Column {
            anchors {
                left: parent.left
                right: parent.right
                bottom: parent.bottom
                margins: card.metrics.textInset
            }
            spacing: card.metrics.titleGap

            PlainText {
                objectName: "cardTitle"
                width: parent.width
                text: card.item.title
                font.pixelSize: card.metrics.titleFontSize
                font.weight: Font.Bold
                font.letterSpacing: -0.3
                lineHeight: 1.15
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Item {
                objectName: "cardInfo"
                width: parent.width
                height: info.implicitHeight * info.scale
                visible: seasonText.text !== "" || card.item.year !== "" || card.item.rating !== ""

                // One line, shrunk as a whole when it does not fit; never wrapped.
                Row {
                    id: info
                    objectName: "cardInfoLine"
                    spacing: 3
                    scale: CardMetrics.fitScale(implicitWidth, parent.width)
                    transformOrigin: Item.TopLeft

                    PlainText {
                        id: seasonText
                        objectName: "cardSeasonText"
                        visible: text !== ""
                        text: CardMetrics.seasonInfoText(card.item, card.layoutWidth)
                        color: "#64D2FF"
                        font.pixelSize: card.metrics.infoFontSize
                        font.weight: Font.DemiBold
                    }
                    PlainText {
                        objectName: "cardYear"
                        visible: text !== ""
                        text: card.item.year
                        color: "#8E8E93"
                        font.pixelSize: card.metrics.infoFontSize
                        font.weight: Font.Medium
                    }
                    Row {
                        visible: card.item.rating !== ""
                        spacing: 1
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "star"
                            size: card.metrics.starSize
                            color: "#FFD60A"
                        }
                        PlainText {
                            objectName: "cardRating"
                            text: card.item.rating
                            font.pixelSize: card.metrics.infoFontSize
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }
    }
}
