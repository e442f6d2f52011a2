import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Kavro

// The service's plans and how to activate one. Embedded as a home section, or pushed as a page
// with its own back button.
Rectangle {
    id: page
    objectName: "plansScreen"
    property bool embedded: false
    readonly property alias state: screenState
    color: embedded ? "transparent" : "black"

    PlansScreenState {
        id: screenState
        embedded: page.embedded
    }

    readonly property real cardsWidth: screenState.contentWidth(width)
    readonly property int arrangement: screenState.arrangementFor(cardsWidth)
    readonly property real chromeHeight: embedded ? 0 : 58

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
            onClicked: screenState.goBack()
        }
    }

    SkeletonPlans {
        objectName: "plansSkeleton"
        visible: screenState.isLoading
        anchors { left: parent.left; right: parent.right; top: parent.top; leftMargin: 24; rightMargin: 24
                  topMargin: page.chromeHeight + screenState.topMargin(page.embedded) }
    }

    Flickable {
        id: scroller
        objectName: "plansScroller"
        visible: !screenState.isLoading
        anchors { fill: parent; topMargin: page.chromeHeight }
        contentWidth: width
        contentHeight: content.y + content.height + screenState.bottomMargin(page.embedded, page.width)
        boundsBehavior: Flickable.DragAndOvershootBounds
        clip: true

        Column {
            id: content
            objectName: "plansContent"
            x: (scroller.width - width) / 2
            y: screenState.topMargin(page.embedded)
            width: page.cardsWidth
            spacing: 0

            KavroLogo {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 38
                showText: true
            }
            Item { width: 1; height: 22 }
            Text {
                objectName: "plansTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: "Elige tu plan"
                color: "white"
                font.pixelSize: AppleTvTheme.darkTheme.displayMedium.size
                font.weight: Font.Bold
                font.letterSpacing: AppleTvTheme.darkTheme.displayMedium.letterSpacing
            }
            Item { width: 1; height: 10 }
            Text {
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

            Flow {
                id: cards
                objectName: "planCards"
                width: parent.width
                spacing: page.arrangement === PlansScreenState.Grid || page.arrangement === PlansScreenState.Column ? 20 : 0
                readonly property real cellWidth: page.arrangement === PlansScreenState.Row
                                                  ? width / Math.max(1, planRepeater.count)
                                                  : (page.arrangement === PlansScreenState.Grid ? (width - 20) / 2 : width)
                property real tallest: 0

                Repeater {
                    id: planRepeater
                    model: screenState.plans
                    delegate: Item {
                        required property var modelData
                        required property int index
                        width: cards.cellWidth
                        height: card.height
                        PlanCard {
                            id: card
                            objectName: "planCard" + index
                            x: page.arrangement === PlansScreenState.Row ? 8 : 0
                            width: parent.width - 2 * x
                            plan: modelData
                            minimumHeight: page.arrangement === PlansScreenState.Column ? 0 : cards.tallest
                            onImplicitHeightChanged: cards.tallest = Math.max(cards.tallest, implicitHeight)
                            onChosen: screenState.choosePlan(index)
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
