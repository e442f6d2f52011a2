import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// The rounded translucent bar of equal segments; the selected one is filled accent blue with a
// glow. Reports tabSelected(index); the page decides.
GlassPanel {
    id: bar
    property var labels: []
    property int currentIndex: 0
    readonly property var icons: ["list", "clock", "monitor-smartphone", "users"]
    signal tabSelected(int index)

    height: 50
    radius: 25
    tint: Qt.rgba(1, 1, 1, 0.07)
    borderColor: Qt.rgba(1, 1, 1, 0.12)

    Row {
        anchors.fill: parent
        anchors.margins: 4
        spacing: 4
        Repeater {
            model: bar.labels
            delegate: Pressable {
                id: tab
                required property string modelData
                required property int index
                readonly property bool selected: index === bar.currentIndex
                objectName: "profileTab" + index
                width: (parent.width - (bar.labels.length - 1) * 4) / bar.labels.length
                height: parent.height
                cornerRadius: height / 2
                accessibleName: modelData

                RectangularGlow {
                    objectName: "tabGlow"
                    anchors.fill: fill
                    opacity: tab.selected ? 1 : 0
                    glowRadius: 8
                    spread: 0.1
                    cornerRadius: fill.radius + glowRadius
                    color: Qt.rgba(0, 0.48, 1, 0.45)
                    Behavior on opacity { NumberAnimation { duration: 200 } }
                }
                Rectangle {
                    id: fill
                    anchors.fill: parent
                    radius: height / 2
                    color: tab.selected ? AppleTvTheme.darkTheme.primary
                                        : (tab.hovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent")
                    Behavior on color { ColorAnimation { duration: 200 } }
                }
                Row {
                    anchors.centerIn: parent
                    width: Math.min(implicitWidth, parent.width - 12)
                    spacing: 6
                    Icon {
                        id: tabIcon
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16; height: 16; size: 16
                        name: bar.icons[tab.index]
                        color: tab.selected ? "white" : "#8E8E93"
                    }
                    PlainText {
                        objectName: "profileTabLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, tab.width - 12 - 22)
                        elide: Text.ElideRight
                        text: tab.modelData
                        color: tab.selected ? "white" : "#8E8E93"
                        font.pixelSize: 13
                        font.weight: tab.selected ? Font.Bold : Font.Medium
                    }
                }
                onClicked: bar.tabSelected(index)
            }
        }
    }
}
