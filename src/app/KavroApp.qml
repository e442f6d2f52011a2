import QtQuick
import QtQuick.Controls
import Kavro

// Root view: the page stack mirrors Navigator; every page sits inside its own window frame.
Item {
    id: root
    objectName: "kavroApp"
    focus: true

    // Nothing to paint under a settled page that paints all of itself.
    Rectangle {
        anchors.fill: parent
        visible: stack.busy || !stack.currentItem || !stack.currentItem.contentOpaque
        color: AppleTvTheme.darkTheme.scaffoldBackground
    }

    StackView {
        id: stack
        objectName: "pageStack"
        anchors.fill: parent
        focus: true
        // The root item keeps the window's focus otherwise: the page on top takes the keys.
        onCurrentItemChanged: if (currentItem && currentItem.page) currentItem.page.forceActiveFocus()

        pushEnter: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 260; easing.type: Easing.OutCubic }
                NumberAnimation { property: "x"; from: stack.width * 0.06; to: 0; duration: 320; easing.type: Easing.OutCubic }
            }
        }
        pushExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 0.6; duration: 260 }
        }
        popEnter: Transition {
            NumberAnimation { property: "opacity"; from: 0.6; to: 1; duration: 240 }
        }
        popExit: Transition {
            ParallelAnimation {
                NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 220; easing.type: Easing.InCubic }
                NumberAnimation { property: "x"; from: 0; to: stack.width * 0.06; duration: 240; easing.type: Easing.InCubic }
            }
        }

        Component.onCompleted: stack.push(pageFrame, { navigatorPageId: Navigator.rootPageId(), pageUrl: Navigator.rootPageUrl(), pageProperties: Navigator.rootPageProperties() }, StackView.Immediate)
    }

    Component {
        id: pageFrame
        PageFrame {}
    }

    Connections {
        target: Navigator
        function onPagePushed(pageId, page, properties) { stack.push(pageFrame, { navigatorPageId: pageId, pageUrl: page, pageProperties: properties }) }
        function onPagePopped(pageId) { stack.pop() }
    }
}
