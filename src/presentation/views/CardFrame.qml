import QtQuick
import Kavro

// The body shared by the browsing cards: a dark rounded box whose border and shadows follow the
// card's raised look (pointer or keyboard focus, over 220 ms); inside it the picture, clipped to
// the inner corners, under a gloss band at the top and a scrim that darkens the bottom (and over
// those, `pictureOverlay`); while raised, a glass play circle in the middle. A card without a
// picture shows a dark box with a film strip. Badges and texts go inside, over all of it.
Item {
    id: frame

    default property alias content: contentLayer.data
    // Drawn inside the rounded picture, over the gloss (a progress bar along the bottom edge).
    property alias pictureOverlay: pictureExtras.data

    property bool highlighted: false
    property string url
    property int memCacheWidth: 360
    property int memCacheHeight: 540
    property Component placeholder: null
    // The card is out of sight: its picture waits behind the ones on screen.
    property bool pictureHeld: false

    property real outerRadius: 16
    property real imageRadius: 15
    property real glossHeight: 40
    property real glossRestOpacity: 0.15
    property real scrimClearUntil: 0.45
    property real scrimMidAt: 0.75
    property real scrimEndAlpha: 0.98

    property real restShadowAlpha: 0.55
    property real restShadowBlur: 14
    property real restShadowOffsetY: 4
    property real glowBlur: 28
    property real glowSpread: 2
    property real glowOffsetY: 6
    property color accentGlowColor: Qt.rgba(0, 0.478, 1, 0.25)
    property real accentGlowBlur: 40
    property real accentGlowSpread: 4

    property real playDiameter: 46
    property real playIconSize: 19
    property real playIconNudge: 1.5

    // What the picture area draws, for glass badges over it.
    readonly property Item pictureDrawing: picture.drawing
    // The picture is cross-fading (from its placeholder, or to another picture).
    readonly property bool pictureFading: cardPicture.fading
    // The picture area drawn through one texture, which `pictureOverlay` needs to be clipped to
    // the rounded corners; without it (no overlay) each piece rounds itself and nothing is
    // redrawn while the picture fades in or its placeholder shimmers.
    readonly property bool layeredPicture: pictureExtras.children.length > 0
    // 0 at rest, 1 raised.
    property real raise: highlighted ? 1 : 0
    Behavior on raise { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }

    BoxShadow {
        opacity: 1 - frame.raise
        color: Qt.rgba(0, 0, 0, frame.restShadowAlpha)
        blur: frame.restShadowBlur
        offsetY: frame.restShadowOffsetY
        boxRadius: frame.outerRadius
    }
    // The glows of the raised look, made only while a card is raised (one at a time): a grid
    // makes dozens of cards at once.
    Loader {
        anchors.fill: parent
        active: frame.raise > 0
        sourceComponent: Item {
            BoxShadow {
                objectName: "cardGlow"
                opacity: frame.raise
                color: Qt.rgba(1, 1, 1, 0.35)
                blur: frame.glowBlur
                grow: frame.glowSpread
                offsetY: frame.glowOffsetY
                boxRadius: frame.outerRadius
            }
            BoxShadow {
                opacity: frame.raise
                color: frame.accentGlowColor
                blur: frame.accentGlowBlur
                grow: frame.accentGlowSpread
                boxRadius: frame.outerRadius
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: frame.outerRadius
        color: "#141416"
    }

    RoundedClip {
        id: picture
        anchors.fill: parent
        anchors.margins: 0.8
        radius: frame.imageRadius
        layered: frame.layeredPicture

        KavroNetworkImage {
            id: cardPicture
            objectName: "cardPicture"
            anchors.fill: parent
            visible: frame.url !== ""
            url: frame.url
            memCacheWidth: frame.memCacheWidth
            memCacheHeight: frame.memCacheHeight
            placeholder: frame.placeholder
            held: frame.pictureHeld
            errorView: Component {
                Rectangle {
                    color: "#0A0A0C"
                    radius: frame.imageRadius
                    Icon { anchors.centerIn: parent; name: "film"; size: 32; color: "#8E8E93" }
                }
            }
            radius: picture.layered ? 0 : frame.imageRadius
            fadeDuration: 250
        }
        Rectangle {
            objectName: "cardNoPicture"
            anchors.fill: parent
            visible: frame.url === ""
            color: "#0A0A0C"
            radius: frame.imageRadius
            Icon { anchors.centerIn: parent; name: "film"; size: 36; color: "#8E8E93" }
        }
        Rectangle {
            width: parent.width
            height: frame.glossHeight
            radius: frame.imageRadius
            opacity: frame.glossRestOpacity + (0.35 - frame.glossRestOpacity) * frame.raise
            gradient: Gradient {
                GradientStop { position: 0; color: "white" }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        // The scrim, drawn only from a corner's height above where it starts to darken: what
        // lies above is clear, and blending it cost over a third of the card's pixels a frame. Its
        // own rounded top corners fall in that clear band.
        Rectangle {
            id: scrim
            readonly property real clearFrom: Math.max(0, parent.height * frame.scrimClearUntil - frame.imageRadius)
            // A stop's place on the card, as a place on this shorter rectangle.
            readonly property real stopScale: parent.height / Math.max(1, height)
            readonly property real stopShift: clearFrom / Math.max(1, height)
            y: clearFrom
            width: parent.width
            height: parent.height - clearFrom
            radius: frame.imageRadius
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: frame.scrimClearUntil * scrim.stopScale - scrim.stopShift; color: "transparent" }
                GradientStop { position: frame.scrimMidAt * scrim.stopScale - scrim.stopShift; color: Qt.rgba(0, 0, 0, 0.6) }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, frame.scrimEndAlpha) }
            }
        }
        // Over the scrim: a progress bar keeps its full colour.
        Item {
            id: pictureExtras
            anchors.fill: parent
        }
    }


    Loader {
        objectName: "cardPlayCircle"
        anchors.centerIn: parent
        active: frame.highlighted
        sourceComponent: GlassPanel {
            width: frame.playDiameter
            height: frame.playDiameter
            radius: frame.playDiameter / 2
            source: picture.drawing
            tint: Qt.rgba(1, 1, 1, 0.18)
            borderColor: Qt.rgba(1, 1, 1, 0.35)
            borderWidth: 1
            shadowColor: Qt.rgba(0, 0, 0, 0.35)
            shadowBlur: 6
            shadowOffsetY: 0
            Icon {
                anchors.centerIn: parent
                anchors.horizontalCenterOffset: frame.playIconNudge
                name: "play"
                size: frame.playIconSize
                color: "white"
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: frame.outerRadius
        color: "transparent"
        border.width: 0.8 + 1.2 * frame.raise
        border.color: Qt.rgba(1, 1, 1, 0.16 + 0.84 * frame.raise)
        antialiasing: true
    }

    Item {
        id: contentLayer
        anchors.fill: parent
    }
}
