import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// The home page's top bar: the section tabs in a glass pill (wide windows only), and at the
// right the search button and either the sign-in button or the account button. The page
// passes the selected tab, the signed-in user and the compact flag, and handles the signals;
// the bar itself follows only the active viewer profile (of `services`).
Item {
    id: bar
    objectName: "glassNavigationBar"

    property int currentIndex: 0
    // A userProfile, or null while signed out.
    property var user: null
    property bool isCompact: NavigationMetrics.isCompact(width)
    property ScreenServices services: null
    // What lies under the bar (the page's scrolling content): its glass blurs it.
    property Item backdropSource: null

    signal tabSelected(int index)
    signal searchTap()
    signal profileTap()
    signal loginTap()

    readonly property navigationBarLayout layout: NavigationMetrics.barLayout(isCompact, user, profileWatch.hasProfile,
                                                                                    profileWatch.isKids)
    readonly property tabPillGeometry pill: NavigationMetrics.tabPillGeometry(width, layout.sideMargin,
                                                                              rightCluster.width, tabsRow.width + 8)

    implicitWidth: 1280
    implicitHeight: 72
    height: 72

    ActiveProfileWatch { id: profileWatch; services: bar.services }
    GlassBackdrop { id: barGlass; anchors.fill: parent; sourceItem: bar.backdropSource }

    GlassPanel {
        id: tabPill
        objectName: "tabPill"
        visible: bar.layout.showsTabPill
        x: bar.pill.x
        width: bar.pill.width
        height: 44
        anchors.verticalCenter: parent.verticalCenter
        backdrop: barGlass
        radius: 22
        shadowColor: Qt.rgba(0, 0, 0, 0.3)
        shadowBlur: 14

        Flickable {
            objectName: "tabScroller"
            anchors.fill: parent
            anchors.margins: 4
            contentWidth: tabsRow.width
            contentHeight: height
            interactive: bar.pill.scrolls
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: bar.pill.scrolls

            Row {
                id: tabsRow
                height: parent.height
                Repeater {
                    model: NavigationMetrics.sections
                    delegate: Pressable {
                        id: tab
                        required property var modelData
                        required property int index
                        readonly property bool selected: bar.currentIndex === index
                        readonly property color tint: selected ? "white" : "#8E8E93"
                        objectName: "topTab" + index
                        accessibleName: modelData.label
                        cornerRadius: 18
                        // As wide as the bold label, so selecting a tab never shifts the others.
                        width: 14 + 16 + 6 + boldLabel.advanceWidth + 14
                        height: 36
                        onClicked: bar.tabSelected(index)

                        TextMetrics {
                            id: boldLabel
                            text: tab.modelData.label
                            font.family: label.font.family
                            font.pixelSize: 13
                            font.letterSpacing: -0.2
                            font.weight: Font.Bold
                        }
                        RectangularGlow {
                            anchors.fill: parent
                            glowRadius: 4
                            spread: 0
                            cornerRadius: tab.cornerRadius + glowRadius
                            color: Qt.rgba(0, 0, 0, 0.25)
                            opacity: tab.selected ? 1 : 0
                            Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                        }
                        Rectangle {
                            objectName: "tabSelection"
                            anchors.fill: parent
                            radius: tab.cornerRadius
                            color: Qt.rgba(1, 1, 1, 0.22)
                            border.color: Qt.rgba(1, 1, 1, 0.35)
                            border.width: 0.8
                            opacity: tab.selected ? 1 : (tab.hovered ? 0.35 : 0)
                            Behavior on opacity { NumberAnimation { duration: 220; easing.type: Easing.OutCubic } }
                        }
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                width: 16; height: 16; size: 16
                                name: tab.modelData.icon
                                color: tab.tint
                                Behavior on color { ColorAnimation { duration: 220; easing.type: Easing.OutCubic } }
                            }
                            PlainText {
                                id: label
                                anchors.verticalCenter: parent.verticalCenter
                                text: tab.modelData.label
                                color: tab.tint
                                font.pixelSize: 13
                                font.letterSpacing: -0.2
                                font.weight: tab.selected ? Font.Bold : Font.Medium
                                Behavior on color { ColorAnimation { duration: 220; easing.type: Easing.OutCubic } }
                            }
                        }
                    }
                }
            }
        }
    }

    Row {
        id: rightCluster
        objectName: "topBarActions"
        anchors.right: parent.right
        anchors.rightMargin: bar.layout.sideMargin
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10

        GlassCircleButton {
            objectName: "searchButton"
            anchors.verticalCenter: parent.verticalCenter
            backdrop: barGlass
            icon: "search"
            accessibleName: "Buscar"
            onClicked: bar.searchTap()
        }
        KavroButton {
            objectName: "signInPill"
            visible: bar.layout.account === NavigationMetrics.SignIn && !bar.layout.signInIsCircle
            anchors.verticalCenter: parent.verticalCenter
            style: KavroButton.Glass
            backdrop: barGlass
            height: 38
            cornerRadius: 20
            horizontalPadding: 16
            text: "Iniciar Sesión"
            icon: "log-in"
            iconSize: 16
            fontSize: 12
            fontWeight: Font.Bold
            onClicked: bar.loginTap()
        }
        GlassCircleButton {
            objectName: "signInCircle"
            visible: bar.layout.account === NavigationMetrics.SignIn && bar.layout.signInIsCircle
            anchors.verticalCenter: parent.verticalCenter
            backdrop: barGlass
            icon: "log-in"
            accessibleName: "Iniciar Sesión"
            onClicked: bar.loginTap()
        }
        Pressable {
            id: accountButton
            objectName: "accountButton"
            visible: bar.layout.account !== NavigationMetrics.SignIn
            anchors.verticalCenter: parent.verticalCenter
            width: accountRow.width
            height: 38
            cornerRadius: 19
            accessibleName: "Perfil"
            onClicked: bar.profileTap()

            Row {
                id: accountRow
                spacing: 8
                GlassPanel {
                    objectName: "kidsBadge"
                    visible: bar.layout.showsKidsBadge
                    anchors.verticalCenter: parent.verticalCenter
                    width: kidsRow.width + 20
                    height: 26
                    backdrop: barGlass
                    radius: 13
                    tint: Qt.rgba(0.04, 0.06, 0.1, 0.7)
                    borderColor: Qt.rgba(0.39, 0.82, 1, 0.55)
                    borderWidth: 1
                    Row {
                        id: kidsRow
                        anchors.centerIn: parent
                        spacing: 5
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 13; height: 13; size: 13
                            name: "sparkles"
                            color: "#64D2FF"
                        }
                        PlainText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "NIÑOS"
                            color: "#64D2FF"
                            font.pixelSize: 11
                            font.weight: Font.Bold
                            font.letterSpacing: 0.8
                        }
                    }
                }
                Loader {
                    objectName: "accountProfileAvatar"
                    active: bar.layout.account === NavigationMetrics.ProfileAvatar
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: ProfileAvatar {
                        profile: profileWatch.profile
                        size: 38
                        isSelected: bar.layout.profileAvatarSelected
                    }
                }
                Loader {
                    objectName: "accountUserPhoto"
                    active: bar.layout.account === NavigationMetrics.UserPhoto
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: GlassPanel {
                        width: 38
                        height: 38
                        backdrop: barGlass
                        radius: 19
                        tint: Qt.rgba(0, 0, 0, 0.55)
                        borderColor: bar.layout.userRingColor
                        borderWidth: bar.layout.userRingWidth
                        UserAvatar {
                            anchors.centerIn: parent
                            radius: 15
                            photoUrl: bar.user ? bar.user.photoUrl : ""
                            name: bar.user ? bar.user.firstName : ""
                        }
                    }
                }
            }
        }
    }
}
