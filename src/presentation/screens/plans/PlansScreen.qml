import QtQuick
import QtQuick.Controls
import Kavro

// The service's plans and how to activate one. Embedded as a home section, or pushed as a page
// with its own back button.
Rectangle {
    id: page
    objectName: "plansScreen"
    property bool embedded: false
    property ScreenServices services: null
    readonly property alias screenState: screenState
    readonly property plansLayout layout: screenState.layout
    readonly property real chromeHeight: embedded ? 0 : 58
    color: embedded ? "transparent" : "black"
    focus: true
    Keys.onPressed: (event) => event.accepted = screenState.keyActions.handleKey(event.key, event.modifiers, event.isAutoRepeat)

    PlansScreenState {
        id: screenState
        embedded: page.embedded
        services: page.services
        pageWidth: page.width
    }

    // Pushed presentation: a transparent bar with a round back button.
    Item {
        id: chrome
        objectName: "plansChrome"
        visible: !page.embedded
        z: 2
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: page.chromeHeight
        GlassCircleButton {
            objectName: "plansBackButton"
            anchors { left: parent.left; leftMargin: 24; verticalCenter: parent.verticalCenter }
            icon: "arrow-left"
            accessibleName: "Volver"
            onClicked: screenState.goBack()
        }
    }

    SkeletonPlans {
        objectName: "plansSkeleton"
        visible: screenState.isLoading
        width: page.layout.cardsWidth
        anchors { horizontalCenter: parent.horizontalCenter; top: parent.top
                  topMargin: page.chromeHeight + page.layout.topMargin }
    }

    Flickable {
        id: scroller
        objectName: "plansScroller"
        visible: !screenState.isLoading
        anchors { fill: parent; topMargin: page.chromeHeight }
        contentWidth: width
        contentHeight: content.y + content.height + page.layout.bottomMargin
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Column {
            id: content
            objectName: "plansContent"
            x: (scroller.width - width) / 2
            y: page.layout.topMargin
            width: page.layout.cardsWidth
            spacing: 0

            KavroLogo {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 38
                showText: true
            }
            Item { width: 1; height: 22 }
            PlainText {
                objectName: "plansTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Elige tu plan"
                font.pixelSize: AppleTvTheme.darkTheme.displayMedium.size
                font.weight: Font.Bold
                font.letterSpacing: AppleTvTheme.darkTheme.displayMedium.letterSpacing
            }
            Item { width: 1; height: 10 }
            PlainText {
                width: Math.min(parent.width, 560)
                anchors.horizontalCenter: parent.horizontalCenter
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: "Desbloquea todo el contenido y transmisiones con un plan premium de KAVRO"
                color: AppleTvTheme.darkTheme.bodyMedium.color
                font.pixelSize: 15
                lineHeight: 1.3
            }
            Item { width: 1; height: 36 }

            TallestItem { id: tallest }

            Flow {
                id: cards
                objectName: "planCards"
                width: parent.width
                spacing: page.layout.spacing

                Repeater {
                    model: screenState.plans
                    delegate: Item {
                        id: slot
                        required property plan item
                        required property int index
                        width: page.layout.cellWidth
                        height: card.height
                        PlanCard {
                            id: card
                            objectName: "planCard" + slot.index
                            x: page.layout.cardInset
                            width: page.layout.cardWidth
                            plan: slot.item
                            minimumHeight: page.layout.equalHeights ? tallest.value : 0
                            onImplicitHeightChanged: tallest.report(card, implicitHeight)
                            Component.onCompleted: tallest.report(card, implicitHeight)
                            onChosen: screenState.choosePlan(slot.index)
                        }
                    }
                }
            }
            Item { width: 1; height: 24 }
        }
    }

    PlanActivationDialog {
        id: dialog
        open: screenState.dialogOpen
        title: screenState.dialogTitle
        body: screenState.dialogBody
        onDismissed: screenState.closeDialog()
    }
}
