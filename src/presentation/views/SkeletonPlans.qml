import QtQuick
import Kavro

// The plans screen's header and plan cards while the plans load.
Item {
    id: root

    readonly property real contentWidth: Math.min(width, 1180)
    readonly property int columns: SkeletonLayout.plansColumns(contentWidth)
    readonly property real gap: 16

    implicitHeight: content.implicitHeight

    AppleTvShimmer {
        anchors.fill: parent

        Column {
            id: content
            width: root.contentWidth
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 28

            Row {
                spacing: 16
                Rectangle { width: 48; height: 48; radius: 24; color: "#1E1E26" }
                Column {
                    spacing: 10
                    Rectangle { width: 220; height: 32; radius: 8; color: "#1E1E26" }
                    Rectangle { width: 320; height: 14; radius: 4; color: "#1E1E26" }
                }
            }

            Row {
                objectName: "skeletonPlanCards"
                spacing: root.gap
                Repeater {
                    model: root.columns
                    Rectangle {
                        width: (root.contentWidth - (root.columns - 1) * root.gap) / root.columns
                        height: 380
                        radius: 20
                        color: "#40FFFFFF"
                        Column {
                            x: 24; y: 24
                            width: parent.width - 48
                            spacing: 16
                            Rectangle { width: 100; height: 20; radius: 6; color: "#1E1E26" }
                            Rectangle { width: 80; height: 36; radius: 8; color: "#1E1E26" }
                            Column {
                                spacing: 14
                                Repeater {
                                    model: 4
                                    Row {
                                        spacing: 10
                                        Rectangle { width: 16; height: 16; radius: 8; color: "#1E1E26" }
                                        Rectangle {
                                            anchors.verticalCenter: parent.verticalCenter
                                            width: 120; height: 12; radius: 4; color: "#1E1E26"
                                        }
                                    }
                                }
                            }
                        }
                        Rectangle {
                            anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
                            height: 44
                            radius: 12
                            color: "#1E1E26"
                        }
                    }
                }
            }
        }
    }
}
