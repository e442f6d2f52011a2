import QtQuick

// The detail screen's season pills, title and episode rows while they load.
Item {
    id: root

    property int count: 4

    implicitWidth: 600
    implicitHeight: content.implicitHeight

    AppleTvShimmer {
        anchors.fill: parent

        Column {
            id: content
            width: parent.width
            spacing: 18

            Row {
                spacing: 10
                Rectangle { width: 120; height: 44; radius: 22; color: "#1E1E26" }
                Rectangle { width: 96; height: 44; radius: 22; color: "#73FFFFFF" }
                Rectangle { width: 96; height: 44; radius: 22; color: "#73FFFFFF" }
            }

            Rectangle { width: 180; height: 22; radius: 6; color: "#1E1E26" }

            Column {
                width: parent.width
                spacing: 12
                Repeater {
                    model: root.count
                    Rectangle {
                        width: parent.width
                        height: 64 + 2 * 12
                        radius: 16
                        color: "#16161C"
                        Row {
                            x: 12; y: 12
                            spacing: 14
                            Rectangle { width: 110; height: 64; radius: 10; color: "#1E1E26" }
                            Column {
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 10
                                Rectangle { width: 160; height: 14; radius: 4; color: "#24FFFFFF" }
                                Rectangle { width: 80; height: 11; radius: 4; color: "#14FFFFFF" }
                            }
                        }
                    }
                }
            }
        }
    }
}
