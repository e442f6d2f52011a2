import QtQuick
import Kavro

// "Perfiles": for a guest an invitation; signed in, the account's viewer profiles with
// "Administrar" and "Activar".
Item {
    id: tab
    property ProfileScreenState screenState: null

    height: screenState.isSignedIn ? tabBody.height : guest.height

    ProfileEmptyState {
        id: guest
        objectName: "profilesGuest"
        visible: !tab.screenState.isSignedIn
        width: parent.width
        icon: "users"
        title: "Inicia sesión para gestionar perfiles"
        text: "Crea hasta 5 perfiles para que cada miembro de la familia tenga su propio historial y recomendaciones."
    }
    Column {
        id: tabBody
        visible: tab.screenState.isSignedIn
        width: parent.width
        spacing: 12
        GlassPanel {
            width: parent.width
            height: summary.implicitHeight + 40
            radius: 20
            tint: Qt.rgba(1, 1, 1, 0.06)
            borderColor: Qt.rgba(1, 1, 1, 0.12)
            Column {
                id: summary
                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 20 }
                spacing: 8
                PlainText { text: "Perfiles de la cuenta"; font.pixelSize: 17; font.weight: Font.Bold }
                PlainText {
                    objectName: "profilesSummary"
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: tab.screenState.profilesSummary
                    color: "#AEAEB2"
                    font.pixelSize: 14
                }
                Item { width: 1; height: 4 }
                KavroButton {
                    objectName: "manageProfilesButton"
                    height: 40
                    style: KavroButton.Solid
                    icon: "users"
                    text: "Administrar"
                    onClicked: tab.screenState.openProfilePicker()
                }
            }
        }
        Repeater {
            model: tab.screenState.profiles
            delegate: GlassPanel {
                id: card
                required property accountProfile item
                required property int index
                readonly property bool active: item.id === tab.screenState.activeProfileId
                objectName: "profileCard" + index
                width: tabBody.width
                height: 78
                radius: 18
                tint: Qt.rgba(1, 1, 1, 0.06)
                borderColor: card.active ? Qt.rgba(0.39, 0.82, 1, 0.45) : Qt.rgba(1, 1, 1, 0.1)

                ProfileAvatar {
                    id: avatar
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    profile: card.item
                    size: 50
                    isSelected: card.active
                }
                Column {
                    anchors { left: avatar.right; leftMargin: 14; right: trailing.left; rightMargin: 10; verticalCenter: parent.verticalCenter }
                    spacing: 4
                    Row {
                        spacing: 6
                        PlainText {
                            objectName: "profileName"
                            text: card.item.name
                            font.pixelSize: 16
                            font.weight: Font.DemiBold
                        }
                        KidsBadge { visible: card.item.isKids; anchors.verticalCenter: parent.verticalCenter }
                    }
                    PlainText {
                        objectName: "profileStatus"
                        width: parent.width
                        elide: Text.ElideRight
                        text: card.active ? "Perfil actualmente en uso" : tab.screenState.profileStatus(card.item)
                        color: card.active ? "#64D2FF" : "#8E8E93"
                        font.pixelSize: 12
                    }
                }
                Item {
                    id: trailing
                    anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
                    width: card.active ? activeTag.width : activate.width
                    height: 34
                    Rectangle {
                        id: activeTag
                        objectName: "activeTag"
                        visible: card.active
                        anchors.verticalCenter: parent.verticalCenter
                        width: activeRow.implicitWidth + 18
                        height: 28
                        radius: 14
                        color: Qt.rgba(0, 0.48, 1, 0.2)
                        Row {
                            id: activeRow
                            anchors.centerIn: parent
                            spacing: 5
                            Icon { anchors.verticalCenter: parent.verticalCenter; width: 14; height: 14; size: 14; name: "check"; color: "#64D2FF" }
                            PlainText { text: "Activo"; color: "#64D2FF"; font.pixelSize: 12; font.weight: Font.Bold }
                        }
                    }
                    KavroButton {
                        id: activate
                        objectName: "activateButton"
                        visible: !card.active
                        anchors.verticalCenter: parent.verticalCenter
                        height: 34
                        horizontalPadding: 14
                        fontSize: 13
                        style: KavroButton.Outlined
                        text: "Activar"
                        onClicked: tab.screenState.activateProfile(card.item)
                    }
                }
            }
        }
    }
}
