import QtQuick
import Kavro

// "Mi Perfil": the account header (guest or signed in), the tab bar and the chosen tab (the
// watch list, the history, the devices, the viewer profiles) in a centred scrolling column.
Rectangle {
    id: page
    objectName: "profileScreen"
    property ScreenServices services: null
    readonly property alias screenState: screenState
    color: "black"
    focus: true
    Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    ProfileScreenState {
        id: screenState
        services: page.services
    }

    // Everything the dialogs dim; opaque so nothing shows through the glass unblurred.
    Rectangle {
        id: pageContent
        anchors.fill: parent
        color: "black"

        Flickable {
            id: scroller
            objectName: "profileScroller"
            anchors.fill: parent
            contentWidth: width
            contentHeight: body.y + body.height
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: body
                objectName: "profileBody"
                x: (scroller.width - width) / 2
                y: 72
                width: screenState.columnWidthFor(scroller.width)
                spacing: 22
                bottomPadding: 64

                SkeletonProfileScreen {
                    objectName: "profileSkeleton"
                    visible: screenState.isLoading
                    width: parent.width
                }

                ProfileGuestHeader {
                    objectName: "guestHeader"
                    visible: !screenState.isLoading && !screenState.isSignedIn
                    width: parent.width
                    screenState: screenState
                }
                ProfileAccountHeader {
                    objectName: "accountHeader"
                    visible: !screenState.isLoading && screenState.isSignedIn
                    width: parent.width
                    screenState: screenState
                }
                ProfileTabBar {
                    objectName: "profileTabs"
                    visible: !screenState.isLoading
                    width: parent.width
                    labels: screenState.tabLabels
                    currentIndex: screenState.selectedTab
                    onTabSelected: (index) => screenState.selectTab(index)
                }
                ProfileWatchlistTab {
                    objectName: "watchlistTab"
                    visible: !screenState.isLoading && screenState.selectedTab === 0
                    width: parent.width
                    screenState: screenState
                }
                ProfileHistoryTab {
                    objectName: "historyTab"
                    visible: !screenState.isLoading && screenState.selectedTab === 1
                    width: parent.width
                    screenState: screenState
                }
                ProfileDevicesTab {
                    objectName: "devicesTab"
                    visible: !screenState.isLoading && screenState.selectedTab === 2
                    width: parent.width
                    screenState: screenState
                }
                ProfileProfilesTab {
                    objectName: "profilesTab"
                    visible: !screenState.isLoading && screenState.selectedTab > 2
                    width: parent.width
                    screenState: screenState
                }
            }
        }

        // The transparent top bar: back and the title.
        Rectangle {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: 64
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.85) }
                GradientStop { position: 1; color: "transparent" }
            }
        }
        GlassBackdrop {
            id: backGlass
            anchors.fill: backButton
            sourceItem: scroller
        }
        GlassCircleButton {
            id: backButton
            objectName: "profileBackButton"
            x: 16
            y: 13
            icon: "chevron-left"
            accessibleName: "Volver"
            backdrop: backGlass
            onClicked: screenState.goBack()
        }
        PlainText {
            anchors { left: backButton.right; leftMargin: 14; verticalCenter: backButton.verticalCenter }
            text: "Mi Perfil"
            font.pixelSize: 20
            font.weight: Font.Bold
        }
    }

    ProfileConfirmDialog {
        objectName: "clearHistoryDialog"
        open: screenState.clearHistoryDialogOpen
        title: "¿Borrar historial?"
        message: "Se eliminará el registro de reproducciones recientes en este dispositivo."
        confirmText: "Borrar"
        confirmName: "clearHistoryConfirm"
        cancelName: "clearHistoryCancel"
        onConfirmed: screenState.clearHistoryConfirmed()
        onDismissed: screenState.cancelClearHistory()
    }
    ProfileConfirmDialog {
        objectName: "revokeDialog"
        open: screenState.revokeDialogOpen
        icon: screenState.revokeDevice.deviceIcon
        title: screenState.revokeTitle
        message: screenState.revokeText
        confirmText: "Cerrar Sesión"
        confirmIcon: "log-out"
        confirmName: "revokeConfirm"
        cancelName: "revokeCancel"
        onConfirmed: screenState.revokeConfirmed()
        onDismissed: screenState.cancelRevoke()
    }
}
