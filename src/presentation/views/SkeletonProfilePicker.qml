import QtQuick
import QtQuick.Window
import Kavro

// Three profile tiles with their names while the profiles load.
Item {
    id: root

    readonly property var spec: SkeletonLayout.profilePicker(Window.width)

    implicitHeight: tiles.implicitHeight

    AppleTvShimmer {
        anchors.fill: parent

        Row {
            id: tiles
            objectName: "skeletonPickerTiles"
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: root.spec.gap
            Repeater {
                model: 3
                Column {
                    spacing: 12
                    Rectangle {
                        width: root.spec.tileSize; height: root.spec.tileSize
                        radius: root.spec.tileRadius
                        color: "#1E1E26"
                    }
                    Rectangle {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: root.spec.nameWidth; height: root.spec.nameHeight
                        radius: 4
                        color: "#1E1E26"
                    }
                }
            }
        }
    }
}
