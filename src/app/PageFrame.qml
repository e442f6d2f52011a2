import QtQuick
import Kavro

// One entry of the page stack: the page loaded inside the window frame.
AppWindowFrame {
    id: frame
    property url pageUrl
    // The Navigator's id for this entry; a page's state object finds it here to learn when its
    // page is popped. -1 for a page shown outside the stack (tests).
    property int navigatorPageId: -1
    property var pageProperties: ({})
    readonly property Item page: loader.item
    contentOpaque: page !== null && page.opaque === true

    Loader {
        id: loader
        objectName: "pageLoader"
        anchors.fill: parent
        focus: true
        Component.onCompleted: loader.setSource(frame.pageUrl, frame.pageProperties)
    }
}
