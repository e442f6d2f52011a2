import QtQuick
import QtQuick.Controls
import Kavro

// The glass stage holding the shown method: the QR code, the TV code or the token field. The
// views cross-fade; the polls behind them run whichever is shown.
GlassPanel {
    id: stage
    objectName: "loginStage"
    property Item backdropSource: null
    property LoginScreenState screenState: null
    property loginLayout layout
    readonly property int method: screenState ? screenState.selectedMethod : 0
    readonly property real innerWidth: width - 2 * layout.stagePaddingH
    readonly property Item shownView: method === 0 ? qrHero : method === 1 ? codeHero : tokenHero

    source: backdropSource
    radius: 30
    tint: Qt.rgba(0.04, 0.04, 0.07, 0.62)
    borderColor: Qt.rgba(1, 1, 1, 0.13)
    shadowColor: Qt.rgba(0, 0, 0, 0.45)
    shadowBlur: 28
    shadowOffsetY: 10
    height: shownView.implicitHeight + 2 * layout.stagePaddingV
    Behavior on height { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }

    component HeroView: Column {
        property bool shown: false
        x: stage.layout.stagePaddingH
        y: stage.layout.stagePaddingV
        width: stage.innerWidth
        spacing: 18
        opacity: shown ? 1 : 0
        visible: opacity > 0
        enabled: shown
        Behavior on opacity { NumberAnimation { duration: 300; easing.type: shown ? Easing.OutCubic : Easing.InCubic } }
    }

    component StatusLine: Row {
        property string text
        property bool mono: false
        property string value
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: 8; height: 8; radius: 4
            color: "#30D158"
            SequentialAnimation on scale {
                loops: Animation.Infinite
                NumberAnimation { from: 0.8; to: 1.2; duration: 1400; easing.type: Easing.InOutQuad }
                NumberAnimation { from: 1.2; to: 0.8; duration: 1400; easing.type: Easing.InOutQuad }
            }
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.text
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 14
        }
        PlainText {
            objectName: "loginExpiry"
            visible: parent.value !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: parent.value
            color: "white"
            font.family: "monospace"
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }

    component Caption: PlainText {
        anchors.horizontalCenter: parent.horizontalCenter
        color: Qt.rgba(1, 1, 1, 0.5)
        font.pixelSize: 12
        font.weight: Font.Bold
        font.letterSpacing: 1.6
    }

    // ---- QR code ----
    HeroView {
        id: qrHero
        objectName: "qr_hero"
        shown: stage.method === 0

        Rectangle {
            objectName: "loginQrCard"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220; height: 220; radius: 22
            color: "white"
            AppleTvShimmer {
                objectName: "loginQrShimmer"
                visible: stage.screenState.isLoadingQr
                anchors { fill: parent; margins: 14 }
                baseColor: "#E4E4EA"
                highlightColor: "#FFFFFF"
                Rectangle { anchors.fill: parent; radius: 10; color: "black" }
            }
            Icon {
                visible: stage.screenState.isLoadingQr
                anchors.centerIn: parent
                width: 56; height: 56; size: 56
                name: "qr-code"
                color: Qt.rgba(0, 0, 0, 0.12)
            }
            QrCode {
                objectName: "loginQrCode"
                visible: !stage.screenState.isLoadingQr
                anchors { fill: parent; margins: 14 }
                text: stage.screenState.qrText
            }
        }
        StatusLine { text: "Esperando confirmación en Telegram..." }
        KavroButton {
            objectName: "loginCopyLink"
            width: parent.width
            style: KavroButton.Outlined
            icon: "copy"
            text: "Copiar enlace de inicio"
            onClicked: stage.screenState.copyQrLink()
        }
    }

    // ---- TV code ----
    HeroView {
        id: codeHero
        objectName: "code_hero"
        shown: stage.method === 1

        Caption { text: "CÓDIGO DE VINCULACIÓN" }
        PlainText {
            objectName: "loginActivationAddress"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            elide: Text.ElideMiddle
            text: stage.screenState.activationWebAddress
            color: AppleTvTheme.darkTheme.primary
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Item {
            width: parent.width
            height: 56
            SkeletonCodeSegments {
                objectName: "loginCodeSkeleton"
                visible: stage.screenState.isLoadingCode
                anchors.centerIn: parent
                scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
            }
            Row {
                id: codeBoxes
                objectName: "loginCodeBoxes"
                visible: !stage.screenState.isLoadingCode
                anchors.centerIn: parent
                spacing: 6
                scale: Math.min(1, parent.width / Math.max(1, implicitWidth))
                Repeater {
                    model: stage.screenState.codeCharacters
                    delegate: Item {
                        required property string modelData
                        required property int index
                        readonly property bool isDash: modelData === "—"
                        objectName: "loginCodeBox" + index
                        width: isDash ? 22 : 38
                        height: 54
                        Rectangle {
                            visible: !parent.isDash
                            anchors.fill: parent
                            radius: 10
                            color: Qt.rgba(1, 1, 1, 0.08)
                            border.width: 1
                            border.color: Qt.rgba(1, 1, 1, 0.16)
                        }
                        PlainText {
                            anchors.centerIn: parent
                            text: parent.modelData
                            color: parent.isDash ? Qt.rgba(1, 1, 1, 0.5) : "white"
                            font.pixelSize: parent.isDash ? 20 : 28
                            font.weight: Font.Black
                        }
                    }
                }
            }
        }
        StatusLine { text: "Expira en "; value: stage.screenState.expiryText }
        Grid {
            width: parent.width
            columns: stage.layout.codeButtonsInRow ? 2 : 1
            spacing: 12
            KavroButton {
                objectName: "loginCopyCode"
                width: stage.layout.codeButtonsInRow ? (parent.width - 12) / 2 : parent.width
                style: KavroButton.Solid
                icon: "copy"
                text: "Copiar Código"
                onClicked: stage.screenState.copyActivationCode()
            }
            KavroButton {
                objectName: "loginNewCode"
                width: stage.layout.codeButtonsInRow ? (parent.width - 12) / 2 : parent.width
                style: KavroButton.Outlined
                icon: "refresh-cw"
                text: "Nuevo Código"
                enabled: !stage.screenState.isLoadingCode
                onClicked: stage.screenState.fetchActivationCode()
            }
        }
    }

    // ---- Token ----
    HeroView {
        id: tokenHero
        objectName: "token_hero"
        shown: stage.method === 2

        Caption { text: "ACCESO CON TOKEN" }
        TextField {
            id: tokenField
            objectName: "loginTokenField"
            width: parent.width
            height: 52
            leftPadding: 46
            rightPadding: 52
            color: "white"
            font.pixelSize: 15
            placeholderText: "Pega tu token de acceso aquí..."
            placeholderTextColor: Qt.rgba(1, 1, 1, 0.38)
            selectByMouse: true
            text: stage.screenState.tokenText
            onTextEdited: stage.screenState.tokenText = text
            onAccepted: stage.screenState.loginWithDirectToken()
            background: Rectangle {
                radius: 14
                color: Qt.rgba(1, 1, 1, 0.08)
                border.width: tokenField.activeFocus ? 1.5 : 1
                border.color: tokenField.activeFocus ? AppleTvTheme.darkTheme.primary : Qt.rgba(1, 1, 1, 0.14)
            }
            Icon {
                anchors { left: parent.left; leftMargin: 16; verticalCenter: parent.verticalCenter }
                width: 18; height: 18; size: 18
                name: "key"
                color: Qt.rgba(1, 1, 1, 0.55)
            }
            Pressable {
                id: pasteButton
                objectName: "loginPasteButton"
                anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
                width: 36; height: 36
                cornerRadius: 10
                accessibleName: "Pegar del portapapeles"
                onClicked: stage.screenState.pasteFromClipboard()
                ToolTip.visible: hovered
                ToolTip.text: "Pegar del portapapeles"
                Rectangle {
                    anchors.fill: parent
                    radius: 10
                    color: pasteButton.hovered ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.06)
                }
                Icon { anchors.centerIn: parent; width: 18; height: 18; size: 18; name: "clipboard-paste"; color: "white" }
            }
        }
        Rectangle {
            objectName: "loginTokenErrorBox"
            visible: stage.screenState.tokenError !== ""
            width: parent.width
            height: errorRow.implicitHeight + 24
            radius: 12
            color: Qt.rgba(1, 0.27, 0.23, 0.14)
            border.width: 1
            border.color: Qt.rgba(1, 0.27, 0.23, 0.4)
            Row {
                id: errorRow
                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 14 }
                spacing: 10
                Icon { width: 18; height: 18; size: 18; name: "circle-alert"; color: "#FF6B60" }
                PlainText {
                    objectName: "loginTokenError"
                    width: parent.width - 28
                    wrapMode: Text.WordWrap
                    text: stage.screenState.tokenError
                    color: "#FF8A80"
                    font.pixelSize: 14
                }
            }
        }
        KavroButton {
            objectName: "loginTokenButton"
            width: parent.width
            style: KavroButton.Solid
            icon: "log-in"
            text: "Iniciar Sesión"
            busy: stage.screenState.isValidatingToken
            onClicked: stage.screenState.loginWithDirectToken()
        }
    }
}
