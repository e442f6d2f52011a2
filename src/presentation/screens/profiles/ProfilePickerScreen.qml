import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// "¿Quién está viendo?": choose the active viewer profile, or manage the account's profiles.
// Closes with the chosen profile, or with nothing from its close button.
Rectangle {
    id: page
    objectName: "profilePickerScreen"
    property ScreenServices services: null
    readonly property alias screenState: screenState
    color: "black"
    focus: true
    Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    ProfilePickerScreenState {
        id: screenState
        services: page.services
    }

    Item {
        id: pageContent
        anchors.fill: parent

        // A soft blue glow at the top centre.
        RadialGradient {
            anchors { left: parent.left; right: parent.right; top: parent.top }
            height: parent.height * 0.9
            verticalOffset: -height * 0.5
            horizontalRadius: parent.width * 0.55
            verticalRadius: height * 0.9
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0.16, 0.36, 0.85, 0.42) }
                GradientStop { position: 1.0; color: "transparent" }
            }
        }

        // The free height goes 1 : 2 above the title and between the content and the button.
        readonly property real freeHeight: Math.max(0, height - 64 - titleBlock.height - 40 - contentBlock.height - manageButton.height - 36)

        Column {
            id: titleBlock
            y: 64 + pageContent.freeHeight / 3
            anchors { left: parent.left; right: parent.right; leftMargin: 24; rightMargin: 24 }
            spacing: 10
            PlainText {
                objectName: "pickerTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: screenState.title
                font.pixelSize: AppleTvTheme.darkTheme.displayMedium.size
                font.weight: Font.Bold
                font.letterSpacing: AppleTvTheme.darkTheme.displayMedium.letterSpacing
            }
            PlainText {
                objectName: "pickerSubtitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: screenState.subtitle
                color: Qt.rgba(1, 1, 1, 0.6)
                font.pixelSize: 15
            }
        }

        Item {
            id: contentBlock
            objectName: "pickerContent"
            anchors { left: parent.left; right: parent.right; top: titleBlock.bottom; topMargin: 40 }
            height: screenState.isLoading ? skeleton.height
                  : screenState.loadError !== "" ? errorColumn.height : tiles.height + 24

            SkeletonProfilePicker {
                id: skeleton
                objectName: "pickerSkeleton"
                visible: screenState.isLoading
                width: parent.width
                height: implicitHeight
            }

            Column {
                id: errorColumn
                objectName: "pickerError"
                visible: !screenState.isLoading && screenState.loadError !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 48, 560)
                spacing: 16
                PlainText {
                    objectName: "pickerErrorText"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: screenState.loadError
                    color: "#FF6B60"
                    font.pixelSize: 15
                }
                KavroButton {
                    objectName: "pickerRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    style: KavroButton.Outlined
                    icon: "refresh-cw"
                    text: "Reintentar"
                    onClicked: screenState.reload()
                }
            }

            Flickable {
                id: tilesScroller
                objectName: "pickerTiles"
                visible: !screenState.isLoading && screenState.loadError === ""
                anchors { left: parent.left; right: parent.right }
                height: tiles.height + 24
                contentWidth: Math.max(width, tiles.width + 48)
                boundsBehavior: Flickable.StopAtBounds
                Row {
                    id: tiles
                    x: Math.max(24, (tilesScroller.width - width) / 2)
                    y: 12
                    spacing: 28
                    Repeater {
                        model: screenState.profiles
                        delegate: ProfileTile {
                            required property accountProfile item
                            required property int index
                            objectName: "profileTile" + index
                            profile: item
                            isActive: item.id === screenState.activeProfileId
                            isManaging: screenState.isManaging
                            onClicked: screenState.selectProfile(index)
                        }
                    }
                    AddProfileTile {
                        objectName: "addProfileTile"
                        visible: screenState.canAddProfile
                        onClicked: screenState.openCreateSheet()
                    }
                }
            }
        }

        KavroButton {
            id: manageButton
            objectName: "pickerManageButton"
            anchors { horizontalCenter: parent.horizontalCenter; top: contentBlock.bottom; topMargin: pageContent.freeHeight * 2 / 3 }
            width: Math.max(implicitWidth, 220)
            style: screenState.isManaging ? KavroButton.Solid : KavroButton.Outlined
            icon: screenState.isManaging ? "check" : "pencil"
            text: screenState.isManaging ? "Listo" : "Administrar Perfiles"
            onClicked: screenState.toggleManaging()
        }
    }

    GlassCircleButton {
        objectName: "pickerCloseButton"
        anchors { right: parent.right; top: parent.top; margins: 20 }
        width: 40; height: 40; cornerRadius: 20
        icon: "x"
        accessibleName: "Cerrar"
        onClicked: screenState.goBack()
    }

    ProfileSheet {
        screenState: screenState
        backdropSource: pageContent
    }
    DeleteProfileDialog {
        screenState: screenState
    }
}
