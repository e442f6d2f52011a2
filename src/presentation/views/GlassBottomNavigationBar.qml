import QtQuick
import Kavro

// The bottom bar of narrow windows: the same five sections sharing the width, icon over label.
// The page shows it only in the compact layout and handles tabSelected.
Item {
    id: bar
    objectName: "glassBottomNavigationBar"

    property int currentIndex: 0
    // What lies under the bar: its glass blurs it.
    property Item backdropSource: null
    // Room kept free below the tabs (a system area at the bottom edge).
    property real bottomInset: 0

    signal tabSelected(int index)

    implicitWidth: 700
    implicitHeight: 60 + bottomInset
    height: implicitHeight

    GlassBackdrop { id: bottomGlass; anchors.fill: parent; sourceItem: bar.backdropSource; blurRadius: 40 }
    GlassPanel {
        anchors.fill: parent
        backdrop: bottomGlass
        tint: Qt.rgba(0, 0, 0, 0.78)
        borderWidth: 0
        borderColor: "transparent"
        shadowColor: Qt.rgba(0, 0, 0, 0.45)
        shadowBlur: 18
        shadowOffsetY: -6
    }
    Rectangle {
        objectName: "bottomBarHairline"
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 0.8
        color: Qt.rgba(1, 1, 1, 0.14)
    }

    Row {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 60
        Repeater {
            model: NavigationMetrics.sections
            delegate: Pressable {
                id: tab
                required property var modelData
                required property int index
                readonly property bool selected: bar.currentIndex === index
                readonly property color tint: selected ? "white" : "#8E8E93"
                objectName: "bottomTab" + index
                accessibleName: modelData.label
                width: bar.width / NavigationMetrics.sections.length
                height: 60
                cornerRadius: 16
                onClicked: bar.tabSelected(index)

                Rectangle {
                    objectName: "tabSelection"
                    anchors.fill: parent
                    anchors.margins: 5
                    radius: 16
                    color: Qt.rgba(1, 1, 1, 0.14)
                    border.color: Qt.rgba(1, 1, 1, 0.28)
                    border.width: 0.8
                    opacity: tab.selected ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
                }
                Column {
                    anchors.centerIn: parent
                    spacing: 3
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 21; height: 21; size: 21
                        name: tab.modelData.icon
                        color: tab.tint
                        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    }
                    PlainText {
                        width: tab.width - 8
                        horizontalAlignment: Text.AlignHCenter
                        text: tab.modelData.label
                        color: tab.tint
                        font.pixelSize: 11
                        font.weight: tab.selected ? Font.Bold : Font.Medium
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        Behavior on color { ColorAnimation { duration: 200; easing.type: Easing.OutCubic } }
                    }
                }
            }
        }
    }
}
