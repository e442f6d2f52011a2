import QtQuick
import Kavro

// The profile screen's avatar, texts, tab bar and history cards while they load.
Item {
    id: root

    readonly property real contentWidth: Math.min(width, 820)
    readonly property int columns: SkeletonLayout.profileScreenColumns(contentWidth)
    readonly property real gap: 12

    implicitHeight: content.implicitHeight

    AppleTvShimmer {
        anchors.fill: parent

        Column {
            id: content
            width: root.contentWidth
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24

            Row {
                spacing: 18
                Rectangle { width: 90; height: 90; radius: 45; color: "#1E1E26" }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    Rectangle { width: 180; height: 22; radius: 6; color: "#1E1E26" }
                    Rectangle { width: 240; height: 14; radius: 4; color: "#1E1E26" }
                    Rectangle { width: 120; height: 12; radius: 4; color: "#1E1E26" }
                }
            }

            Rectangle {
                width: parent.width
                height: 46
                radius: 23
                color: "#40FFFFFF"
                Row {
                    anchors.fill: parent
                    anchors.margins: 4
                    spacing: 4
                    Repeater {
                        model: 4
                        Rectangle {
                            width: (parent.width - 3 * 4) / 4
                            height: parent.height
                            radius: height / 2
                            color: index === 0 ? "#1E1E26" : "#00FFFFFF"
                        }
                    }
                }
            }

            Row {
                objectName: "skeletonProfileCards"
                spacing: root.gap
                Repeater {
                    model: root.columns
                    SkeletonCard {
                        width: (root.contentWidth - (root.columns - 1) * root.gap) / root.columns
                        radius: 14
                    }
                }
            }
        }
    }
}
