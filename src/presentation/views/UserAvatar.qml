import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// The signed-in user's photo in a circle, or a gradient disc with the name's initial.
Item {
    id: avatar
    objectName: "userAvatar"
    property string photoUrl
    property string name
    property real radius: 20

    readonly property string photoKind: BrandMetrics.avatarPhotoKind(photoUrl)
    readonly property string dataSource: photoKind === "data" ? BrandMetrics.avatarDataSource(photoUrl) : ""
    readonly property bool showsFallback: photoKind === "fallback"
                                          || (photoKind === "data" && (dataSource === "" || dataPicture.status === Image.Error))
    readonly property string initial: BrandMetrics.avatarInitial(name)

    width: radius * 2
    height: radius * 2

    Component {
        id: fallbackDisc
        Item {
            // Blue glow under the disc.
            RectangularGlow {
                anchors.fill: disc
                glowRadius: 8
                spread: 0
                cornerRadius: disc.radius + glowRadius
                color: Qt.rgba(0, 0.478, 1, 0.3)
            }
            Rectangle {
                id: disc
                width: avatar.radius * 2
                height: width
                radius: width / 2
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: "#007AFF" }
                    GradientStop { position: 1; color: "#5E5CE6" }
                }
                rotation: 45
                border.width: 0
            }
            Rectangle {
                anchors.fill: disc
                radius: disc.radius
                color: "transparent"
                border.color: Qt.rgba(1, 1, 1, 0.35)
                border.width: 1.2
            }
            PlainText {
                objectName: "avatarInitial"
                anchors.centerIn: disc
                text: avatar.initial
                color: "white"
                font.pixelSize: avatar.radius * 0.9
                font.weight: Font.Bold
            }
        }
    }

    Loader {
        objectName: "avatarFallback"
        anchors.fill: parent
        active: avatar.showsFallback
        sourceComponent: fallbackDisc
    }

    // Photos are clipped to the circle through an opacity mask.
    Rectangle { id: circleMask; anchors.fill: parent; radius: width / 2; visible: false }

    Image {
        id: dataPicture
        objectName: "avatarDataPhoto"
        anchors.fill: parent
        visible: false
        source: avatar.dataSource
        sourceSize: Qt.size(avatar.radius * 2, avatar.radius * 2)
        fillMode: Image.PreserveAspectCrop
    }
    OpacityMask {
        anchors.fill: parent
        visible: avatar.photoKind === "data" && dataPicture.status === Image.Ready
        source: dataPicture
        maskSource: circleMask
    }

    Loader {
        id: networkPhoto
        anchors.fill: parent
        active: avatar.photoKind === "network"
        sourceComponent: Item {
            KavroNetworkImage {
                id: netImage
                objectName: "avatarNetworkPhoto"
                anchors.fill: parent
                url: avatar.photoUrl
                memCacheWidth: 120
                memCacheHeight: 120
                errorView: fallbackDisc
                layer.enabled: true
                layer.effect: OpacityMask { maskSource: circleMask }
            }
        }
    }
}
