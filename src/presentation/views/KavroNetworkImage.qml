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
    property alias loader: imageState.loader

    readonly property bool isLoading: imageState.isLoading
    readonly property string contentKey: imageState.contentKey
    // True once the picture itself is on screen (decoded), not a placeholder or error view.
    readonly property bool pictureShown: imageState.frontLayer === 0
                                         ? layer0.pictureReady : layer1.pictureReady
    // A cross-fade is under way (the previous content is still drawn).
    readonly property bool fading: (imageState.frontLayer === 0 ? imageState.layer1.kind
                                                                : imageState.layer0.kind) !== ""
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
        required property var content
        required property bool front
        readonly property bool pictureReady: content.kind === "img" && picture.status === Image.Ready
        readonly property size decodedSize: pictureReady ? Qt.size(picture.implicitWidth, picture.implicitHeight)
                                                         : Qt.size(0, 0)

        anchors.fill: parent
        state: front ? "in" : "out"
        states: [
            State { name: "in"; PropertyChanges { target: layerItem; opacity: 1 } },
            State { name: "out"; PropertyChanges { target: layerItem; opacity: 0 } }
        ]
        transitions: [
            // ease-out in, ease-in out
            Transition {
                from: "out"; to: "in"
                NumberAnimation {
                    property: "opacity"; duration: root.fadeDuration
                    easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                }
            },
            Transition {
                from: "in"; to: "out"
                NumberAnimation {
                    property: "opacity"; duration: root.fadeDuration
                    easing.type: Easing.Bezier; easing.bezierCurve: [0.42, 0, 1, 1, 1, 1]
                }
            }
        ]

        Image {
            id: picture
            anchors.fill: parent
            visible: layerItem.content.kind === "img"
            source: layerItem.content.kind === "img" ? layerItem.content.source : ""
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

        Loader {
            anchors.fill: parent
            sourceComponent: layerItem.content.kind === "loading"
                             ? (root.placeholder ? root.placeholder : defaultPlaceholder)
                             : layerItem.content.kind === "err"
                               ? (root.errorView ? root.errorView : defaultErrorView)
                               : null
        }
    }

    Layer { id: layer0; content: imageState.layer0; front: imageState.frontLayer === 0 }
    Layer { id: layer1; content: imageState.layer1; front: imageState.frontLayer === 1 }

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
