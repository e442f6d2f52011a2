import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// Sign-in: a QR code for Telegram, a TV code to confirm on another device, or a pasted token.
// Closes with the signed-in user, or with nothing from its close button.
Rectangle {
    id: page
    objectName: "loginScreen"
    property ScreenServices services: null
    readonly property alias screenState: screenState
    readonly property loginLayout layout: screenState.layout
    color: "black"
    focus: true
    Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    LoginScreenState {
        id: screenState
        services: page.services
        pageWidth: page.width
    }

    // Blue to violet to black, centred right of and above the middle; the glass blurs it.
    Item {
        id: backdropSource
        anchors.fill: parent
        RadialGradient {
            anchors.fill: parent
            horizontalOffset: parent.width * 0.18
            verticalOffset: -parent.height * 0.16
            horizontalRadius: parent.width * 0.75
            verticalRadius: parent.height * 1.05
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#2A3F9E" }
                GradientStop { position: 0.38; color: "#2B1857" }
                GradientStop { position: 0.8; color: "#000000" }
            }
        }
    }

    // Top bar: the brand on the left, the close button on the right.
    Item {
        id: topBar
        objectName: "loginTopBar"
        z: 2
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 68
        KavroLogo {
            anchors { left: parent.left; leftMargin: page.layout.marginH; verticalCenter: parent.verticalCenter }
            size: 28
            showText: true
        }
        GlassCircleButton {
            objectName: "loginCloseButton"
            anchors { right: parent.right; rightMargin: page.layout.marginH; verticalCenter: parent.verticalCenter }
            width: 40; height: 40; cornerRadius: 20
            icon: "x"
            accessibleName: "Cerrar"
            onClicked: screenState.goBack()
        }
    }

    Flickable {
        id: scroller
        objectName: "loginScroller"
        anchors { fill: parent; topMargin: topBar.height }
        contentWidth: width
        contentHeight: Math.max(height, content.height + 2 * page.layout.marginV)
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Item {
            id: content
            x: (scroller.width - width) / 2
            y: Math.max(page.layout.marginV, (scroller.height - height) / 2)
            width: page.layout.contentWidth
            height: screenState.isAuthenticated ? success.height
                  : page.layout.split ? split.height : single.height

            LoginSuccessView {
                id: success
                objectName: "loginSuccess"
                visible: screenState.isAuthenticated
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, 460)
                backdropSource: backdropSource
                text: screenState.welcomeText
            }

            // Wide: the text, control and steps on the left (5), the stage on the right (6).
            Row {
                id: split
                objectName: "loginSplit"
                visible: !screenState.isAuthenticated && page.layout.split
                spacing: page.layout.gap
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: page.layout.leftWidth
                    spacing: 22
                    PlainText {
                        objectName: "loginTitle"
                        width: parent.width
                        text: "Inicia sesión con tu\ndispositivo"
                        font.pixelSize: 38
                        font.weight: Font.Bold
                        font.letterSpacing: -0.8
                        lineHeight: 1.08
                    }
                    PlainText {
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: "Usa Telegram en tu teléfono o ingresa tus credenciales de acceso para desbloquear el reproductor y todo el catálogo de KAVRO."
                        color: Qt.rgba(1, 1, 1, 0.62)
                        font.pixelSize: 15
                        lineHeight: 1.3
                    }
                    LoginSegmentedControl {
                        width: parent.width
                        backdropSource: backdropSource
                        selected: screenState.selectedMethod
                        onChosen: (index) => screenState.selectMethod(index)
                    }
                    LoginGuidanceSteps { width: parent.width; steps: screenState.guidanceSteps }
                    LoginInfoLine { width: parent.width; text: screenState.accountHint }
                }
                LoginMethodStage {
                    anchors.verticalCenter: parent.verticalCenter
                    width: page.layout.stageWidth
                    backdropSource: backdropSource
                    screenState: screenState
                    layout: page.layout
                }
            }

            // Narrow: one centred column.
            Column {
                id: single
                objectName: "loginSingle"
                visible: !screenState.isAuthenticated && !page.layout.split
                width: parent.width
                spacing: 20
                PlainText {
                    objectName: "loginTitleSingle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Inicia sesión con tu dispositivo"
                    font.pixelSize: 28
                    font.weight: Font.Bold
                    font.letterSpacing: -0.5
                }
                PlainText {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: "Selecciona tu método preferido para desbloquear el catálogo."
                    color: Qt.rgba(1, 1, 1, 0.62)
                    font.pixelSize: 15
                }
                LoginSegmentedControl {
                    width: Math.min(parent.width, 460)
                    anchors.horizontalCenter: parent.horizontalCenter
                    backdropSource: backdropSource
                    selected: screenState.selectedMethod
                    onChosen: (index) => screenState.selectMethod(index)
                }
                LoginMethodStage {
                    width: page.layout.stageWidth
                    backdropSource: backdropSource
                    screenState: screenState
                    layout: page.layout
                }
                LoginGuidanceSteps { width: parent.width; steps: screenState.guidanceSteps }
                LoginInfoLine { width: parent.width; text: screenState.accountHint; centred: true }
            }
        }
    }
}
