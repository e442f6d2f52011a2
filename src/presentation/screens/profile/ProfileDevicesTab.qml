import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kavro

// "Dispositivos": for a guest the sign-in card; signed in, the TV link form and the devices
// holding a session of the account.
Item {
    id: tab
    property ProfileScreenState screenState: null

    height: screenState.isSignedIn ? tabBody.height : guest.height

    ProfileEmptyState {
        id: guest
        objectName: "devicesGuest"
        visible: !tab.screenState.isSignedIn
        width: parent.width
        icon: "monitor-smartphone"
        title: "Inicia sesión para vincular dispositivos"
        text: "Inicia sesión en tu cuenta KAVRO para ver y administrar los dispositivos vinculados o autorizar una Smart TV ingresando su código."
        KavroButton {
            objectName: "devicesLoginButton"
            y: 18
            style: KavroButton.Solid
            icon: "scan-line"
            text: "Iniciar Sesión"
            fontWeight: Font.Bold
            onClicked: tab.screenState.openLogin()
        }
    }

    Column {
        id: tabBody
        visible: tab.screenState.isSignedIn
        width: parent.width
        spacing: 16

        // The link form.
        GlassPanel {
            id: linkCard
            objectName: "linkCard"
            readonly property bool inLine: tab.screenState.codeRowInLine(width - 40)
            width: parent.width
            height: linkColumn.implicitHeight + 40
            radius: 22
            tint: Qt.rgba(1, 1, 1, 0.06)
            borderColor: Qt.rgba(1, 1, 1, 0.12)

            Column {
                id: linkColumn
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
                spacing: 14
                Item {
                    width: parent.width
                    height: 44
                    Rectangle {
                        id: tvTile
                        width: 44; height: 44; radius: 12
                        color: Qt.rgba(0, 0.48, 1, 0.2)
                        Icon { anchors.centerIn: parent; width: 22; height: 22; size: 22; name: "tv"; color: "#64D2FF" }
                    }
                    Column {
                        anchors { left: tvTile.right; leftMargin: 12; right: tvBadge.left; rightMargin: 8; verticalCenter: parent.verticalCenter }
                        spacing: 2
                        PlainText {
                            width: parent.width
                            elide: Text.ElideRight
                            text: "Vincular nuevo dispositivo"
                            font.pixelSize: 17
                            font.weight: Font.Bold
                        }
                        PlainText {
                            width: parent.width
                            elide: Text.ElideRight
                            text: "Inicia sesión en un Smart TV, tablet o PC al instante"
                            color: "#8E8E93"
                            font.pixelSize: 12
                        }
                    }
                    Rectangle {
                        id: tvBadge
                        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                        width: badgeText.implicitWidth + 16
                        height: 22
                        radius: 11
                        color: Qt.rgba(1, 1, 1, 0.08)
                        PlainText { id: badgeText; anchors.centerIn: parent; text: "Smart TV"; color: "#AEAEB2"; font.pixelSize: 11; font.weight: Font.DemiBold }
                    }
                }
                PlainText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: "Ingresa el código que aparece en la pantalla de tu televisor o equipo para autorizar el acceso a tu cuenta sin ingresar contraseñas."
                    color: "#AEAEB2"
                    font.pixelSize: 14
                    lineHeight: 1.25
                }
                PlainText {
                    text: "TIPO DE DISPOSITIVO:"
                    color: "#8E8E93"
                    font.pixelSize: 11
                    font.weight: Font.Bold
                    font.letterSpacing: 1
                }
                Flow {
                    objectName: "deviceTypeChips"
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: tab.screenState.deviceTypes
                        delegate: DeviceTypeChip {
                            required property string modelData
                            objectName: "deviceTypeChip_" + modelData
                            icon: tab.screenState.deviceTypeIcon(modelData)
                            text: tab.screenState.deviceTypeLabel(modelData)
                            selected: modelData === tab.screenState.selectedDeviceType
                            onClicked: tab.screenState.selectDeviceType(modelData)
                        }
                    }
                }
                Grid {
                    width: parent.width
                    columns: linkCard.inLine ? 2 : 1
                    spacing: 12
                    TextField {
                        id: codeField
                        objectName: "deviceCodeField"
                        width: linkCard.inLine ? parent.width - 12 - linkButton.implicitWidth : parent.width
                        height: 50
                        leftPadding: 48
                        rightPadding: 14
                        maximumLength: 8
                        inputMethodHints: Qt.ImhUppercaseOnly | Qt.ImhNoPredictiveText
                        color: "white"
                        font.family: "monospace"
                        font.pixelSize: 20
                        font.weight: Font.Bold
                        font.letterSpacing: 3
                        font.capitalization: Font.AllUppercase
                        placeholderText: "KVR-XXXX"
                        placeholderTextColor: Qt.rgba(1, 1, 1, 0.25)
                        selectByMouse: true
                        text: tab.screenState.code
                        onTextEdited: tab.screenState.code = text
                        onAccepted: tab.screenState.linkDevice()
                        background: Rectangle {
                            radius: 14
                            color: "#0E0E12"
                            border.width: codeField.activeFocus ? 1.5 : 1
                            border.color: codeField.activeFocus ? AppleTvTheme.darkTheme.primary : Qt.rgba(1, 1, 1, 0.14)
                        }
                        Icon {
                            anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                            width: 18; height: 18; size: 18
                            name: "key"
                            color: Qt.rgba(1, 1, 1, 0.45)
                        }
                    }
                    KavroButton {
                        id: linkButton
                        objectName: "linkButton"
                        width: linkCard.inLine ? implicitWidth : parent.width
                        height: 50
                        style: KavroButton.Accent
                        icon: "link"
                        text: "Vincular Dispositivo"
                        fontWeight: Font.Bold
                        busy: tab.screenState.isLinking
                        onClicked: tab.screenState.linkDevice()
                    }
                }
            }
        }

        // The list.
        Item {
            width: parent.width
            height: 38
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Dispositivos con Sesión Activa"
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(24, countText.implicitWidth + 12)
                    height: 22
                    radius: 11
                    color: Qt.rgba(0, 0.48, 1, 0.25)
                    PlainText {
                        id: countText
                        objectName: "devicesCount"
                        anchors.centerIn: parent
                        text: tab.screenState.devices.count
                        color: "#64D2FF"
                        font.pixelSize: 12
                        font.weight: Font.Bold
                    }
                }
            }
            GlassCircleButton {
                objectName: "refreshDevicesButton"
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                icon: "refresh-cw"
                iconSize: 16
                accessibleName: "Actualizar dispositivos"
                ToolTip.visible: hovered
                ToolTip.text: "Actualizar dispositivos"
                onClicked: tab.screenState.refreshDevices()
            }
        }
        PlainText {
            width: parent.width
            wrapMode: Text.WordWrap
            text: "Equipos registrados con acceso a tu cuenta. Puedes revocar el acceso a tus otros dispositivos en cualquier momento."
            color: "#8E8E93"
            font.pixelSize: 13
            lineHeight: 1.25
        }
        SkeletonDeviceList {
            objectName: "devicesSkeleton"
            visible: tab.screenState.isLoadingDevices
            width: parent.width
            count: 3
        }
        ProfileEmptyState {
            objectName: "devicesEmpty"
            visible: !tab.screenState.isLoadingDevices && tab.screenState.devices.isEmpty
            width: parent.width
            icon: "tv"
            title: "Sin dispositivos registrados"
            text: "Usa el formulario superior para autorizar tu televisor u otros equipos."
        }
        Column {
            objectName: "deviceList"
            visible: !tab.screenState.isLoadingDevices && !tab.screenState.devices.isEmpty
            width: parent.width
            spacing: 12
            Repeater {
                model: tab.screenState.devices
                delegate: DeviceCard {
                    required property userDevice item
                    required property int index
                    objectName: "deviceCard" + index
                    width: parent.width
                    device: item
                    detail: tab.screenState.deviceLine(item)
                    onRevokeClicked: tab.screenState.confirmRevokeDevice(item)
                }
            }
        }
    }
}
