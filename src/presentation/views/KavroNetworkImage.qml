import QtQuick
import Kavro

// A picture from the network with memory and disk cache: a placeholder while it loads, a
// cross-fade to the picture, an error view when there is none.
Item {
    id: root

    property string url
    property int fit: Image.PreserveAspectCrop
    property int alignment: Qt.AlignCenter
    property int memCacheWidth: 0
    property int memCacheHeight: 0
    property Component placeholder: null
    property Component errorView: null
    property int fadeDuration: 250
    // Above 0 the picture is drawn inside a rounded rectangle of this radius, straight from its
    // texture (one polygon, no layer): a rounded clip that costs nothing per frame. Placeholder
    // and error views round themselves.
    property real radius: 0
    property alias loader: imageState.loader
    // Out of sight for now: the picture is asked for once the loader has nothing else to do,
    // or as soon as this turns false (see NetworkImageState.held).
    property alias held: imageState.held

    readonly property bool isLoading: imageState.isLoading
    readonly property string contentKey: imageState.contentKey
    // True once the picture itself is on screen (decoded), not a placeholder or error view.
    readonly property bool pictureShown: imageState.frontLayer === 0
                                         ? layer0.pictureReady : layer1.pictureReady
    // A cross-fade is under way (the previous content is still drawn).
    readonly property bool fading: imageState.fading
    // Size the shown picture was decoded at (empty when none).
    readonly property size decodedSize: imageState.frontLayer === 0 ? layer0.decodedSize : layer1.decodedSize

    clip: true

    NetworkImageState {
        id: imageState
        url: root.url
        memCacheWidth: root.memCacheWidth
        memCacheHeight: root.memCacheHeight
        alignment: root.alignment
        fadeDuration: root.fadeDuration
    }

    component Layer: Item {
        id: layerItem
        required property string kind
        required property url source
        readonly property bool pictureReady: kind === "img" && picture.status === Image.Ready
        readonly property size decodedSize: pictureReady ? Qt.size(picture.implicitWidth, picture.implicitHeight)
                                                         : Qt.size(0, 0)

        anchors.fill: parent

        Image {
            id: picture
            anchors.fill: parent
            visible: layerItem.kind === "img" && root.radius <= 0
            source: layerItem.kind === "img" ? layerItem.source : ""
            asynchronous: !imageState.synchronousDecode
            cache: false
            smooth: true
            fillMode: root.fit
            horizontalAlignment: imageState.horizontalAlignment
            verticalAlignment: imageState.verticalAlignment
            sourceSize.width: root.memCacheWidth
            sourceSize.height: root.memCacheHeight
            onStatusChanged: if (status === Image.Error) imageState.pictureFailed(source)
        }

        // Made only for a rounded picture, while this layer holds one.
        Loader {
            anchors.fill: parent
            active: root.radius > 0 && layerItem.kind === "img"
            sourceComponent: Item {
                // Where the whole scaled picture lies (beyond the item when cropped), for the fill to
                // show the part of its texture that the item shows.
                Item {
                    id: paintedArea
                    visible: false
                    width: picture.paintedWidth
                    height: picture.paintedHeight
                    x: picture.horizontalAlignment === Image.AlignLeft ? 0
                       : picture.horizontalAlignment === Image.AlignRight ? picture.width - width
                       : (picture.width - width) / 2
                    y: picture.verticalAlignment === Image.AlignTop ? 0
                       : picture.verticalAlignment === Image.AlignBottom ? picture.height - height
                       : (picture.height - height) / 2
                }
                GlassFill {
                    objectName: "roundedPicture"
                    // The part of the item the picture covers (all of it when cropped).
                    x: Math.max(0, paintedArea.x)
                    y: Math.max(0, paintedArea.y)
                    width: Math.min(parent.width, paintedArea.x + paintedArea.width) - x
                    height: Math.min(parent.height, paintedArea.y + paintedArea.height) - y
                    visible: root.radius > 0 && layerItem.pictureReady
                    radius: root.radius
                    source: visible ? picture : null
                    sourceArea: paintedArea
                }
            }
        }

        Loader {
            anchors.fill: parent
            sourceComponent: layerItem.kind === "loading"
                             ? (root.placeholder ? root.placeholder : defaultPlaceholder)
                             : layerItem.kind === "err"
                               ? (root.errorView ? root.errorView : defaultErrorView)
                               : null
        }
    }

    Layer {
        id: layer0
        kind: imageState.layer0Kind
        source: imageState.layer0Source
        opacity: imageState.layer0Opacity
    }
    Layer {
        id: layer1
        kind: imageState.layer1Kind
        source: imageState.layer1Source
        opacity: imageState.layer1Opacity
    }

    Component {
        id: defaultPlaceholder
        Rectangle {
            color: "#141418"
            Icon { anchors.centerIn: parent; name: "film"; size: 26; color: "#33FFFFFF" }
        }
    }

    Component {
        id: defaultErrorView
        Rectangle {
            color: "#0A0A0C"
            Icon { anchors.centerIn: parent; name: "film"; size: 32; color: "#8E8E93" }
        }
    }
}
