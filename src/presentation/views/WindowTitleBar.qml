import QtQuick
import Kavro

// The app's own 38-pixel title bar: brand on the left, drag area, window buttons.
Rectangle {
    id: bar
    objectName: "titleBar"
    height: 38
    color: "black"

    readonly property bool isMaximized: controller.isMaximized
    readonly property real buttonsWidth: buttons.width

    TitleBarController { id: controller }

    component WindowButton: Rectangle {
        id: button
        property string icon
        property real iconSize: 14
        property bool isClose: false
        readonly property bool isHovered: hover.containsMouse
        signal tapped()

        width: 44
        height: 38
        color: isHovered ? (isClose ? "#FF453A" : Qt.rgba(1, 1, 1, 0.15)) : "transparent"
        Behavior on color { ColorAnimation { duration: 140 } }

        Icon {
            anchors.centerIn: parent
            width: button.iconSize
            height: button.iconSize
            size: button.iconSize
            name: button.icon
            color: button.isHovered ? "white" : Qt.rgba(1, 1, 1, 0.7)
        }
        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.tapped()
        }
    }

    // Drag to move from anywhere on the empty bar; a double click maximises or restores.
    MouseArea {
        id: dragArea
        objectName: "titleBarDragArea"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom; right: buttons.left }
        acceptedButtons: Qt.LeftButton
        onPressed: controller.startDrag()
        onDoubleClicked: controller.toggleMaximize()
    }

    Row {
        id: brand
        anchors { left: parent.left; leftMargin: 14; verticalCenter: parent.verticalCenter }
        spacing: 0

        Icon {
            objectName: "titleBarIcon"
            anchors.verticalCenter: parent.verticalCenter
            width: 18; height: 18; size: 18
            source: "qrc:/Kavro/images/icon.svg"
            color: "white"
        }
        Item { width: 8; height: 1 }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: "KAVRO"
            color: "white"
            font.pointSize: 12
            font.weight: Font.ExtraBold
            font.letterSpacing: 1.4
        }
        Item { width: 6; height: 1 }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: badgeText.implicitWidth + 10
            height: badgeText.implicitHeight + 4
            radius: 5
            color: Qt.rgba(0, 0.478, 1, 0.22)
            border.color: "#64B5FF"
            border.width: 0.8
            PlainText {
                id: badgeText
                anchors.centerIn: parent
                text: "tv+"
                color: "#8FCBFF"
                font.pointSize: 8.5
                font.weight: Font.Black
            }
        }
    }

    Row {
        id: buttons
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom }
        WindowButton {
            objectName: "minimizeButton"
            icon: "minus"
            iconSize: 14
            onTapped: controller.minimize()
        }
        WindowButton {
            objectName: "maximizeButton"
            icon: bar.isMaximized ? "copy" : "square"
            iconSize: bar.isMaximized ? 13 : 14
            onTapped: controller.toggleMaximize()
        }
        WindowButton {
            objectName: "closeButton"
            icon: "x"
            iconSize: 14
            isClose: true
            onTapped: controller.close()
        }
    }

    Rectangle {
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        height: 0.8
        color: Qt.rgba(1, 1, 1, 0.09)
    }
}
