import QtQuick
import Kavro

// One device holding a session: its icon in a circle, name, kind and last activity; this
// computer in green with "En uso", any other with "Cerrar Sesión".
GlassPanel {
    id: card
    property userDevice device
    property string detail
    signal revokeClicked()

    height: 76
    radius: 18
    tint: device.isCurrent ? Qt.rgba(0.19, 0.82, 0.35, 0.08) : Qt.rgba(1, 1, 1, 0.06)
    borderColor: device.isCurrent ? Qt.rgba(0.19, 0.82, 0.35, 0.5) : Qt.rgba(1, 1, 1, 0.1)
    borderWidth: device.isCurrent ? 1.2 : 0.8

    Rectangle {
        id: circle
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 46; height: 46; radius: 23
        color: card.device.isCurrent ? Qt.rgba(0.19, 0.82, 0.35, 0.16) : Qt.rgba(0, 0.48, 1, 0.16)
        Icon {
            anchors.centerIn: parent
            width: 22; height: 22; size: 22
            name: card.device.deviceIcon
            color: card.device.isCurrent ? "#30D158" : "#64D2FF"
        }
    }
    Column {
        anchors { left: circle.right; leftMargin: 14; right: trailing.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
        spacing: 4
        Row {
            width: parent.width
            spacing: 8
            PlainText {
                objectName: "deviceName"
                width: Math.min(implicitWidth, parent.width - (thisPill.visible ? thisPill.width + 8 : 0))
                elide: Text.ElideRight
                maximumLineCount: 1
                text: card.device.deviceName
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Rectangle {
                id: thisPill
                objectName: "thisDevicePill"
                visible: card.device.isCurrent
                anchors.verticalCenter: parent.verticalCenter
                width: pillRow.implicitWidth + 14
                height: 20
                radius: 10
                color: Qt.rgba(0.19, 0.82, 0.35, 0.18)
                Row {
                    id: pillRow
                    anchors.centerIn: parent
                    spacing: 5
                    Rectangle { anchors.verticalCenter: parent.verticalCenter; width: 6; height: 6; radius: 3; color: "#30D158" }
                    PlainText { text: "Este dispositivo"; color: "#30D158"; font.pixelSize: 10; font.weight: Font.Bold }
                }
            }
        }
        PlainText {
            objectName: "deviceDetail"
            width: parent.width
            elide: Text.ElideRight
            text: card.detail
            color: "#8E8E93"
            font.pixelSize: 12
        }
    }
    Item {
        id: trailing
        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
        width: card.device.isCurrent ? inUse.width : revoke.width
        height: 34
        Rectangle {
            id: inUse
            objectName: "inUseTag"
            visible: card.device.isCurrent
            anchors.verticalCenter: parent.verticalCenter
            width: inUseRow.implicitWidth + 18
            height: 28
            radius: 14
            color: Qt.rgba(0.19, 0.82, 0.35, 0.16)
            Row {
                id: inUseRow
                anchors.centerIn: parent
                spacing: 5
                Icon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; size: 14; name: "check"; color: "#30D158" }
                PlainText { text: "En uso"; color: "#30D158"; font.pixelSize: 12; font.weight: Font.Bold }
            }
        }
        KavroButton {
            id: revoke
            objectName: "revokeButton"
            visible: !card.device.isCurrent
            anchors.verticalCenter: parent.verticalCenter
            height: 34
            horizontalPadding: 12
            fontSize: 13
            iconSize: 15
            style: KavroButton.Outlined
            fillColor: Qt.rgba(1, 0.27, 0.23, 0.06)
            labelColor: "#FF453A"
            borderColor: Qt.rgba(1, 0.27, 0.23, 0.7)
            icon: "log-out"
            text: "Cerrar Sesión"
            onClicked: card.revokeClicked()
        }
    }
}
