import QtQuick
import Kavro

// The frame around every page: our own title bar above the content, hidden in full screen
// and in test runs. The window can be resized from its edges while the bar is shown.
Item {
    id: frame
    objectName: "appWindowFrame"
    // A child that paints every pixel of its area itself (the playing video) needs no black
    // under it: on software GL every full-window layer under the picture costs a frame's work,
    // a transparent Rectangle included, so the fill is hidden rather than made transparent.
    property bool contentOpaque: false

    Rectangle {
        anchors.fill: parent
        visible: !frame.contentOpaque
        color: "black"
    }

    default property alias child: content.data
    readonly property bool titleBarShown: !WindowFrameController.testRun && !WindowFrameController.isFullScreen

    Rectangle {
        anchors.fill: titleBar
        visible: frame.contentOpaque && titleBar.active
        color: "black"
    }

    Loader {
        id: titleBar
        objectName: "titleBarLoader"
        active: frame.titleBarShown
        visible: active
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: active ? 38 : 0
        sourceComponent: WindowTitleBar {}
    }

    Item {
        id: content
        objectName: "frameContent"
        anchors { left: parent.left; right: parent.right; top: titleBar.bottom; bottom: parent.bottom }
        clip: true
    }

    WindowResizeHandles {
        anchors.fill: parent
        enabled: frame.titleBarShown && !WindowManager.maximized
        buttonsWidth: titleBar.item ? titleBar.item.buttonsWidth : 0
        buttonsHeight: titleBar.height
        visible: enabled
    }
}
