import QtQuick

// Linked-device rows while the list loads.
Item {
    id: root

    property int count: 3

    implicitWidth: 520
    implicitHeight: content.implicitHeight

    AppleTvShimmer {
        anchors.fill: parent

        Column {
            id: content
            width: parent.width
            spacing: 12
            Repeater {
                model: root.count
                Rectangle {
                    width: parent.width
                    height: 72
                    radius: 14
                    color: "#40FFFFFF"
                    Rectangle { x: 14; anchors.verticalCenter: parent.verticalCenter; width: 44; height: 44; radius: 12; color: "#1E1E26" }
                    Column {
                        x: 14 + 44 + 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Rectangle { width: 140; height: 16; radius: 4; color: "#1E1E26" }
                        Rectangle { width: 90; height: 12; radius: 4; color: "#1E1E26" }
                    }
                    Rectangle {
                        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                        width: 80; height: 32; radius: 16; color: "#1E1E26"
                    }
                }
            }
        }
    }
}
