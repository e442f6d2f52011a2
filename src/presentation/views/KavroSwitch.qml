import QtQuick
import Kavro

// An on/off switch. Reports the wished state through toggled(); the owner decides and binds
// `checked` back (a disabled switch reports nothing).
Pressable {
    id: control
    property bool checked: false
    signal toggled(bool checked)

    width: 52
    height: 32
    cornerRadius: 16
    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: checked
    onClicked: control.toggled(!control.checked)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: control.checked ? "#34C759" : Qt.rgba(1, 1, 1, 0.18)
        Behavior on color { ColorAnimation { duration: 160 } }
    }
    Rectangle {
        objectName: "switchKnob"
        x: control.checked ? parent.width - width - 3 : 3
        anchors.verticalCenter: parent.verticalCenter
        width: parent.height - 6
        height: width
        radius: width / 2
        color: "white"
        Behavior on x { NumberAnimation { duration: 160; easing.type: Easing.OutCubic } }
    }
}
