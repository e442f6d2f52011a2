import QtQuick
import Kavro

// A glass card with a large faint icon, a title, a grey text and an optional control below
// (`action`).
GlassPanel {
    id: card
    property string icon
    property string title
    property string text
    default property alias action: actionSlot.data

    height: column.implicitHeight + 64
    radius: 22
    tint: Qt.rgba(1, 1, 1, 0.05)
    borderColor: Qt.rgba(1, 1, 1, 0.1)

    Column {
        id: column
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 28 }
        spacing: 10
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 56; height: 56; size: 56
            name: card.icon
            color: Qt.rgba(1, 1, 1, 0.22)
        }
        PlainText {
            objectName: "emptyTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: card.title
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        PlainText {
            objectName: "emptyText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: card.text
            color: "#8E8E93"
            font.pixelSize: 14
            lineHeight: 1.3
        }
        Item {
            id: actionSlot
            visible: children.length > 0
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.y + childrenRect.height
        }
    }
}
