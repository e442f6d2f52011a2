import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// The signed-in header: avatar, name, plan, active viewer profile, the daily limits and
// "Ver Planes" / "Cerrar Sesión".
Column {
    id: header
    property ProfileScreenState screenState: null
    readonly property userProfile user: screenState.user
    readonly property bool statsInRow: screenState.statCardsInRow(width)
    readonly property bool buttonsInRow: screenState.buttonsInRow(width)
    readonly property real statWidth: statsInRow ? (width - 24) / 3 : width

    spacing: 14

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 104; height: 104
        RectangularGlow {
            anchors.fill: ring
            glowRadius: 14
            spread: 0.1
            cornerRadius: 52 + glowRadius
            color: Qt.rgba(0, 0.48, 1, 0.45)
        }
        Rectangle {
            id: ring
            anchors.fill: parent
            radius: 52
            color: "black"
            border.width: 3
            border.color: AppleTvTheme.darkTheme.primary
        }
        UserAvatar {
            anchors.centerIn: parent
            photoUrl: header.user.photoUrl
            name: header.user.firstName
            radius: 48
        }
    }
    Column {
        width: parent.width
        spacing: 4
        PlainText {
            objectName: "accountName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: header.user.firstName
            font.pixelSize: 28
            font.weight: Font.Bold
        }
        PlainText {
            objectName: "accountUsername"
            visible: header.user.username !== ""
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            text: "@" + header.user.username
            color: "#8E8E93"
            font.pixelSize: 14
        }
    }
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: plan.implicitWidth + 28
        height: 28
        RectangularGlow {
            visible: header.user.isVip
            anchors.fill: parent
            glowRadius: 10
            spread: 0.1
            cornerRadius: 14 + glowRadius
            color: Qt.rgba(0, 0.48, 1, 0.5)
        }
        Rectangle {
            anchors.fill: parent
            radius: 14
            color: header.user.isVip ? AppleTvTheme.darkTheme.primary : Qt.rgba(1, 1, 1, 0.1)
            border.width: 1
            border.color: header.user.isVip ? "#64D2FF" : Qt.rgba(1, 1, 1, 0.16)
        }
        PlainText {
            id: plan
            objectName: "planPill"
            anchors.centerIn: parent
            text: header.screenState.planText
            font.pixelSize: 12
            font.weight: Font.Bold
            font.letterSpacing: 1
        }
    }
    GlassPanel {
        objectName: "activeProfileRow"
        visible: header.screenState.hasActiveProfile
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, activeRow.implicitWidth + 28)
        height: 60
        radius: 18
        tint: Qt.rgba(1, 1, 1, 0.06)
        Row {
            id: activeRow
            anchors.centerIn: parent
            spacing: 12
            ProfileAvatar {
                anchors.verticalCenter: parent.verticalCenter
                profile: header.screenState.activeProfile
                size: 38
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Row {
                    spacing: 6
                    PlainText {
                        objectName: "activeProfileName"
                        text: header.screenState.activeProfile.name
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    KidsBadge {
                        visible: header.screenState.activeProfile.isKids
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                PlainText { text: "Perfil Activo"; color: "#8E8E93"; font.pixelSize: 12 }
            }
            KavroButton {
                objectName: "switchProfileButton"
                anchors.verticalCenter: parent.verticalCenter
                height: 32
                horizontalPadding: 12
                fontSize: 13
                iconSize: 15
                icon: "users"
                text: "Cambiar"
                onClicked: header.screenState.openProfilePicker()
            }
        }
    }
    Grid {
        objectName: "statCards"
        width: parent.width
        columns: header.statsInRow ? 3 : 1
        spacing: 12
        ProfileStatCard {
            objectName: "statViewed"
            width: header.statWidth
            icon: "play"
            value: header.screenState.stats.viewedToday
            label: "Visualizados hoy"
        }
        ProfileStatCard {
            objectName: "statLimit"
            width: header.statWidth
            icon: "gauge"
            value: header.screenState.stats.dailyLimit
            label: "Límite diario"
        }
        ProfileStatCard {
            objectName: "statRemaining"
            width: header.statWidth
            icon: "clock"
            value: header.screenState.stats.remaining
            label: "Restantes"
            highlighted: header.screenState.stats.remainingHighlighted
        }
    }
    Grid {
        width: parent.width
        columns: header.buttonsInRow ? 2 : 1
        spacing: 12
        KavroButton {
            objectName: "accountPlansButton"
            width: header.buttonsInRow ? (parent.width - 12) / 2 : parent.width
            height: 48
            style: KavroButton.Solid
            icon: "crown"
            text: "Ver Planes"
            fontWeight: Font.Bold
            onClicked: header.screenState.openPlans()
        }
        KavroButton {
            objectName: "logoutButton"
            width: header.buttonsInRow ? (parent.width - 12) / 2 : parent.width
            height: 48
            style: KavroButton.Outlined
            fillColor: Qt.rgba(1, 0.27, 0.23, 0.08)
            labelColor: "#FF453A"
            borderColor: Qt.rgba(1, 0.27, 0.23, 0.7)
            icon: "log-out"
            text: "Cerrar Sesión"
            onClicked: header.screenState.logout()
        }
    }
}
