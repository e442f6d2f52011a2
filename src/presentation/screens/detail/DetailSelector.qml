import QtQuick
import QtQuick.Controls
import Kavro

// A dark rounded box showing the chosen value; a press opens the menu of choices below it.
// The choices are the children (usually a Repeater of DetailSelectorItem); a choice sets
// `menuOpen` false.
Pressable {
    id: selector
    property string text
    property string icon
    property bool menuOpen: false
    default property alias choices: menuColumn.data

    // Room for the value, a gap and the chevron.
    implicitWidth: Math.max(150, row.implicitWidth + 14 + 12 + 16 + 12)
    implicitHeight: 40
    cornerRadius: 12
    accessibleName: text
    onClicked: selector.menuOpen = true

    Rectangle {
        anchors.fill: parent
        radius: selector.cornerRadius
        color: selector.hovered || selector.activeFocus ? "#262630" : "#1C1C24"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }
    Row {
        id: row
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
        spacing: 8
        Icon { anchors.verticalCenter: parent.verticalCenter; size: 15; name: selector.icon; color: "#8E8E93" }
        PlainText {
            objectName: "selectorValue"
            anchors.verticalCenter: parent.verticalCenter
            text: selector.text
            font.pixelSize: 13
            font.weight: Font.DemiBold
        }
    }
    Icon {
        anchors { right: parent.right; rightMargin: 12; verticalCenter: parent.verticalCenter }
        size: 16
        name: "chevron-down"
        color: "#8E8E93"
    }

    Popup {
        id: menu
        objectName: "selectorMenu"
        y: selector.height + 6
        width: Math.max(selector.width, menuColumn.implicitWidth + 2 * 6)
        padding: 6
        visible: selector.menuOpen
        closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
        onClosed: selector.menuOpen = false
        focus: true
        background: Rectangle {
            radius: 14
            color: "#1C1C24"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.12)
        }
        contentItem: Column {
            id: menuColumn
            spacing: 2
        }
    }
}
