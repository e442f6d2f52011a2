import QtQuick
import Qt5Compat.GraphicalEffects
import Kavro

// One plan: name and badge, price line, features, and the button that opens the dialog.
Item {
    id: card
    property plan plan
    property real minimumHeight: 0
    readonly property bool recommended: plan.recommended
    readonly property color accent: AppleTvTheme.darkTheme.primary
    readonly property color lightAccent: "#64D2FF"
    signal chosen()

    // Body (with its closing gap), the button, and the card's own padding above and below.
    implicitHeight: 24 + body.implicitHeight + button.height + 24
    height: Math.max(implicitHeight, minimumHeight)

    RectangularGlow {
        visible: card.recommended
        anchors.fill: glass
        glowRadius: 22
        spread: 0.05
        cornerRadius: glass.radius + glowRadius
        color: Qt.rgba(card.accent.r, card.accent.g, card.accent.b, 0.28)
    }

    Rectangle {
        id: glass
        anchors.fill: parent
        radius: 22
        gradient: Gradient {
            GradientStop { position: 0; color: card.recommended ? Qt.rgba(1, 1, 1, 0.13) : Qt.rgba(1, 1, 1, 0.06) }
            GradientStop { position: 1; color: card.recommended ? Qt.rgba(0.3, 0.55, 1, 0.10) : Qt.rgba(1, 1, 1, 0.03) }
        }
        border.width: card.recommended ? 1.5 : 0.8
        border.color: card.recommended ? Qt.rgba(1, 1, 1, 0.5) : Qt.rgba(1, 1, 1, 0.14)
    }

    Column {
        id: body
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 24 }
        spacing: 0

        Item {
            width: parent.width
            height: Math.max(nameText.implicitHeight, badge.height)
            PlainText {
                id: nameText
                objectName: "planName"
                anchors { left: parent.left; right: badge.visible ? badge.left : parent.right; rightMargin: 10
                          verticalCenter: parent.verticalCenter }
                text: card.plan.name
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: AppleTvTheme.darkTheme.titleLarge.size
                font.weight: Font.DemiBold
            }
            Rectangle {
                id: badge
                objectName: "recommendedBadge"
                visible: card.recommended
                anchors { right: parent.right; verticalCenter: parent.verticalCenter }
                width: badgeText.implicitWidth + 16
                height: 22
                radius: 11
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: card.accent }
                    GradientStop { position: 1; color: "#8E2DE2" }
                }
                PlainText {
                    id: badgeText
                    anchors.centerIn: parent
                    text: "RECOMENDADO"
                    font.pixelSize: 10
                    font.weight: Font.Black
                    font.letterSpacing: 0.8
                }
            }
        }
        Item { width: 1; height: 14 }

        Row {
            objectName: "priceLine"
            spacing: 2
            PlainText {
                id: currencyText
                visible: card.plan.currency !== ""
                anchors.baseline: priceText.baseline
                text: card.plan.currency
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            PlainText {
                id: priceText
                objectName: "planPrice"
                text: card.plan.price
                font.pixelSize: 42
                font.weight: Font.Bold
                font.letterSpacing: -0.8
            }
            PlainText {
                objectName: "planPeriod"
                visible: text !== ""
                anchors.baseline: priceText.baseline
                text: card.plan.periodText
                color: AppleTvTheme.darkTheme.bodyMedium.color
                font.pixelSize: 15
            }
        }
        Item { width: 1; height: 16 }
        Rectangle { width: parent.width; height: 1; color: Qt.rgba(1, 1, 1, 0.1) }
        Item { width: 1; height: 16 }

        Column {
            width: parent.width
            spacing: 12
            Repeater {
                model: card.plan.features
                delegate: Row {
                    required property string modelData
                    objectName: "planFeature"
                    spacing: 10
                    width: parent.width
                    Rectangle {
                        readonly property color tone: card.recommended ? card.lightAccent : card.accent
                        width: 20; height: 20; radius: 10
                        anchors.verticalCenter: parent.verticalCenter
                        color: Qt.rgba(tone.r, tone.g, tone.b, 0.18)
                        Icon {
                            anchors.centerIn: parent
                            width: 12; height: 12; size: 12
                            name: "check"
                            strokeWidth: 3
                            color: parent.tone
                        }
                    }
                    PlainText {
                        width: parent.width - 30
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        wrapMode: Text.WordWrap
                        color: Qt.rgba(1, 1, 1, 0.86)
                        font.pixelSize: 14
                    }
                }
            }
        }
        Item { width: 1; height: 24 }
    }

    KavroButton {
        id: button
        objectName: "planButton"
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 24 }
        style: card.recommended ? KavroButton.Solid : KavroButton.Outlined
        text: card.plan.buttonLabel
        onClicked: card.chosen()
    }
}
