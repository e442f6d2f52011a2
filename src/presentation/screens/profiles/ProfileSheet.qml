import QtQuick
import QtQuick.Controls
import Kavro

// The create and edit sheet: rises from the bottom edge over the blurred page. Every value
// lives in the state object; the sheet only shows them and reports taps.
Popup {
    id: sheet
    objectName: "profileSheet"
    property ProfilePickerScreenState screenState: null
    property Item backdropSource: null

    parent: Overlay.overlay
    x: 0
    y: parent ? parent.height - height : 0
    width: parent ? parent.width : 0
    height: Math.min(body.implicitHeight + 40, parent ? parent.height - 24 : 600)
    modal: true
    dim: true
    padding: 0
    visible: screenState && screenState.sheetOpen
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    onClosed: if (screenState) screenState.closeSheet()
    // Creating starts in the name field; editing starts with the keyboard on the sheet itself.
    onOpened: screenState && !screenState.sheetIsEdit ? nameField.forceActiveFocus() : sheetBody.forceActiveFocus()

    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.5) }
    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent.height; to: sheet.parent.height - sheet.height; duration: 280; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "y"; to: sheet.parent.height; duration: 200; easing.type: Easing.InCubic } }

    // Rounded at the top only: the panel runs past the bottom edge.
    background: GlassPanel {
        source: sheet.backdropSource
        height: sheet.height + 32
        radius: 28
        tint: Qt.rgba(0.07, 0.07, 0.09, 0.94)
        borderColor: Qt.rgba(1, 1, 1, 0.12)
    }

    contentItem: Flickable {
        id: sheetBody
        clip: true
        contentWidth: width
        contentHeight: body.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: body
            x: Math.max(24, (parent.width - width) / 2)
            y: 12
            width: Math.min(620, sheet.width - 48)
            spacing: 18

            Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 40; height: 5; radius: 2.5; color: Qt.rgba(1, 1, 1, 0.25) }

            Item {
                width: parent.width
                height: Math.max(title.implicitHeight, 40)
                PlainText {
                    id: title
                    objectName: "profileSheetTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.screenState ? sheet.screenState.sheetTitle : ""
                    font.pixelSize: 24
                    font.weight: Font.Bold
                }
                Pressable {
                    id: deleteButton
                    objectName: "profileSheetDelete"
                    visible: sheet.screenState && sheet.screenState.sheetCanDelete
                    anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                    width: 40; height: 40; cornerRadius: 20
                    accessibleName: "Eliminar Perfil"
                    ToolTip.visible: hovered
                    ToolTip.text: "Eliminar Perfil"
                    onClicked: sheet.screenState.askDelete()
                    Rectangle { anchors.fill: parent; radius: 20; color: deleteButton.hovered ? Qt.rgba(1, 0.23, 0.19, 0.3) : Qt.rgba(1, 0.23, 0.19, 0.16) }
                    Icon { anchors.centerIn: parent; width: 18; height: 18; size: 18; name: "trash-2"; color: "#FF6B60" }
                }
            }
            PlainText {
                objectName: "profileSheetSubtitle"
                visible: text !== ""
                width: parent.width
                wrapMode: Text.WordWrap
                text: sheet.screenState ? sheet.screenState.sheetSubtitle : ""
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: 14
            }

            PlainText { text: "Nombre del perfil"; color: Qt.rgba(1, 1, 1, 0.7); font.pixelSize: 13; font.weight: Font.DemiBold }
            TextField {
                id: nameField
                objectName: "profileNameField"
                width: parent.width
                height: 48
                leftPadding: 16
                color: "white"
                font.pixelSize: 16
                placeholderText: sheet.screenState ? sheet.screenState.sheetNameHint : ""
                placeholderTextColor: Qt.rgba(1, 1, 1, 0.35)
                selectByMouse: true
                text: sheet.screenState ? sheet.screenState.sheetName : ""
                onTextEdited: sheet.screenState.sheetName = text
                onAccepted: sheet.screenState.saveSheet()
                background: Rectangle {
                    radius: 12
                    color: Qt.rgba(1, 1, 1, 0.08)
                    border.width: nameField.activeFocus ? 1.5 : 1
                    border.color: nameField.activeFocus ? AppleTvTheme.darkTheme.primary : Qt.rgba(1, 1, 1, 0.14)
                }
            }

            PlainText {
                text: sheet.screenState ? sheet.screenState.sheetAvatarLabel : ""
                color: Qt.rgba(1, 1, 1, 0.7)
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Flickable {
                width: parent.width
                height: avatars.height + 20
                contentWidth: avatars.width
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: avatars
                    y: 10
                    x: 10
                    spacing: 14
                    Repeater {
                        model: sheet.screenState ? sheet.screenState.avatarPresets : null
                        delegate: Pressable {
                            id: choice
                            required property profileAvatarPreset item
                            required property int index
                            readonly property bool isSelected: sheet.screenState.sheetAvatar === item.id
                            objectName: "avatarChoice" + index
                            width: 66
                            height: 52 + 8 + presetName.implicitHeight
                            cornerRadius: 26
                            showFocusRing: false
                            accessibleName: item.name
                            onClicked: sheet.screenState.chooseAvatar(choice.item.id)
                            ProfileAvatarCircle {
                                anchors.horizontalCenter: parent.horizontalCenter
                                preset: choice.item
                                diameter: 52
                                glow: choice.isSelected ? 0.9 : 0
                                borderWidth: choice.isSelected ? 3 : (choice.activeFocus ? 2 : 0)
                                borderColor: "white"
                            }
                            PlainText {
                                id: presetName
                                y: 60
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                text: choice.item.name
                                color: choice.isSelected ? "white" : Qt.rgba(1, 1, 1, 0.5)
                                font.pixelSize: 11
                                font.weight: choice.isSelected ? Font.Bold : Font.Normal
                            }
                        }
                    }
                }
            }

            Rectangle {
                objectName: "profileKidsRow"
                width: parent.width
                height: kidsRow.implicitHeight + 28
                radius: 16
                color: sheet.screenState && sheet.screenState.sheetKids ? Qt.rgba(0.49, 0.77, 1, 0.14) : Qt.rgba(1, 1, 1, 0.05)
                border.width: 1
                border.color: sheet.screenState && sheet.screenState.sheetKids ? Qt.rgba(0.49, 0.77, 1, 0.4) : Qt.rgba(1, 1, 1, 0.08)
                Behavior on color { ColorAnimation { duration: 160 } }
                Row {
                    id: kidsRow
                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
                    spacing: 12
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 38; height: 38; radius: 19
                        color: Qt.rgba(0.49, 0.77, 1, 0.2)
                        Icon { anchors.centerIn: parent; width: 20; height: 20; size: 20; name: "gamepad-2"; color: "#7CC4FF" }
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 38 - 52 - 24
                        spacing: 3
                        PlainText { text: "Perfil de Niños"; font.pixelSize: 15; font.weight: Font.DemiBold }
                        PlainText {
                            objectName: "profileKidsDescription"
                            width: parent.width
                            wrapMode: Text.WordWrap
                            text: sheet.screenState ? sheet.screenState.sheetKidsDescription : ""
                            color: Qt.rgba(1, 1, 1, 0.55)
                            font.pixelSize: 12
                        }
                    }
                    KavroSwitch {
                        objectName: "profileKidsSwitch"
                        anchors.verticalCenter: parent.verticalCenter
                        enabled: sheet.screenState && sheet.screenState.sheetKidsEnabled
                        checked: sheet.screenState && sheet.screenState.sheetKids
                        accessibleName: "Perfil de Niños"
                        onToggled: (on) => sheet.screenState.sheetKids = on
                    }
                }
            }

            Row {
                width: parent.width
                spacing: 12
                KavroButton {
                    objectName: "profileSheetCancel"
                    width: (parent.width - 12) / 2
                    style: KavroButton.Outlined
                    text: "Cancelar"
                    onClicked: sheet.screenState.closeSheet()
                }
                KavroButton {
                    objectName: "profileSheetSave"
                    width: (parent.width - 12) / 2
                    style: KavroButton.Solid
                    text: "Guardar"
                    onClicked: sheet.screenState.saveSheet()
                }
            }
        }
    }
}
