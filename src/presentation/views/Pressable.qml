import QtQuick
import Kavro

// Base of every button and card: hover, press, keyboard focus (Tab), activation (clicked) by mouse,
// Enter, Return, Select or Space (once per key press; auto-repeat is swallowed), a focus ring and
// an accessible role and name. Controls that sit on the control and take their own clicks (a
// card's remove button) go in `overlay`, above the control's own mouse area.
Item {
    id: control
    property string accessibleName
    property real cornerRadius: 12
    property bool showFocusRing: true
    readonly property bool hovered: area.containsMouse
    readonly property bool pressed: area.pressed || keyDown
    property bool keyDown: false
    default property alias content: body.data
    property alias overlay: overlayLayer.data
    // A long press runs pressAndHold instead of clicked; off unless asked for, so a slow click
    // on any other control still clicks.
    property bool holdable: false
    signal clicked()
    signal pressAndHold()

    activeFocusOnTab: enabled
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: control.accessibleName
    Accessible.focusable: true
    Accessible.onPressAction: control.clicked()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
            || event.key === Qt.Key_Select) {
            event.accepted = true
            if (!event.isAutoRepeat) {
                control.keyDown = true
                control.clicked()
            }
        }
    }
    Keys.onReleased: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space
            || event.key === Qt.Key_Select) {
            event.accepted = true
            if (!event.isAutoRepeat)
                control.keyDown = false
        }
    }
    onActiveFocusChanged: if (!activeFocus) keyDown = false

    Item {
        id: body
        anchors.fill: parent
    }
    FocusRing {
        objectName: "focusRing"
        visible: control.showFocusRing && control.activeFocus
        radiusOf: control.cornerRadius
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        enabled: control.enabled
        cursorShape: Qt.PointingHandCursor
        pressAndHoldInterval: control.holdable ? 800 : 2147483647
        onClicked: control.clicked()
        onPressAndHold: if (control.holdable) control.pressAndHold()
    }
    Item {
        id: overlayLayer
        anchors.fill: parent
    }
}
