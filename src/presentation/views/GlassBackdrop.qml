import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// One blurred picture of what lies under a region, shared by every glass piece over it
// (GlassPanel { backdrop: … }). Place it over the region (a bar's strip, the top of a poster)
// and name what lies beneath as `sourceItem`: an item drawn under the pieces, never one that
// holds them or this backdrop (a picture cannot contain its own blur).
//
// The blur is redone only when what it shows changes: a backdrop that moves together with its
// source (inside one scrolling card) costs nothing while scrolling; one fixed over scrolling
// content (a top bar) blurs once per frame for all its pieces together.
Item {
    id: backdrop

    property Item sourceItem: null
    // FastBlur's radius. Below about 30 FastBlur still mixes in part of the unblurred picture
    // (a sixth of it at 16), which shows as a ghost of sharp edges: glass wants 30 or more.
    property real blurRadius: 32
    // The capture and the blur work at this fraction of the size. Below 1, fine detail (text,
    // thin lines) aliases in the capture and shimmers through the blur as it moves: keep 1 for
    // small regions, lower it only for large, strongly blurred ones (a dialog's whole page).
    property real resolution: 1
    // One blur pass instead of FastBlur's chain of seven, for small regions that move with their
    // source (a card's badge strip), where each pass costs more than its few pixels. Its kernel
    // is fixed in texels, so the capture is taken at the size that makes it `blurRadius` long
    // (a quarter at 32; `resolution` is not used): fine detail aliases there, which only a
    // backdrop that moves with its source can afford.
    property bool singlePass: false
    readonly property real captureScale: singlePass ? Math.min(1, 8 / blurRadius) : resolution
    // How much around the region is read, so a piece near its edge blurs like one in the middle.
    // Never beyond the source's own bounds.
    property real margin: blurRadius
    // While true (its source cross-fades from one picture to another), the blur is taken again
    // at most every `settleInterval` ms instead of every frame, and once more when it ends: each
    // take is a render pass of its own, and under the blur a dozen steps a second look smooth.
    property bool settling: false
    property int settleInterval: 83

    // For GlassFill: the blurred texture, and the item whose bounds that texture covers.
    readonly property Item blurred: singlePass ? onePass : chain.item
    readonly property Item area: area

    RelativeRect {
        id: region
        item: backdrop
        relativeTo: backdrop.sourceItem
        margin: backdrop.margin
    }

    Item {
        id: area
        x: region.boundedRect.x - region.rect.x
        y: region.boundedRect.y - region.rect.y
        width: region.boundedRect.width
        height: region.boundedRect.height
    }

    ShaderEffectSource {
        id: capture
        objectName: "glassCapture"
        sourceItem: area.width > 0 && area.height > 0 ? backdrop.sourceItem : null
        sourceRect: region.boundedRect
        textureSize: Qt.size(Math.max(1, Math.ceil(area.width * backdrop.captureScale)),
                             Math.max(1, Math.ceil(area.height * backdrop.captureScale)))
        width: textureSize.width
        height: textureSize.height
        smooth: true
        visible: false
        live: !backdrop.settling
    }
    Timer {
        interval: backdrop.settleInterval
        repeat: true
        running: backdrop.settling
        onTriggered: capture.scheduleUpdate()
    }
    onSettlingChanged: if (!settling) capture.scheduleUpdate()

    Loader {
        id: chain
        active: !backdrop.singlePass
        sourceComponent: FastBlur {
            objectName: "glassBlur"
            width: capture.width
            height: capture.height
            source: capture
            radius: backdrop.blurRadius * backdrop.resolution
            visible: false
            layer.enabled: true
            layer.smooth: true
        }
    }

    // Made directly, not through a loader: the backdrops that use it are the cards' strips, made
    // by the dozen. Without `singlePass` it has no source and no layer, and draws nothing.
    ShaderEffect {
        id: onePass
        objectName: backdrop.singlePass ? "glassBlur" : ""
        width: capture.width
        height: capture.height
        property Item source: backdrop.singlePass ? capture : null
        property size texel: Qt.size(1 / width, 1 / height)
        fragmentShader: "qrc:/Kavro/shaders/glassblur.frag.qsb"
        visible: false
        layer.enabled: backdrop.singlePass
        layer.smooth: true
    }
}
