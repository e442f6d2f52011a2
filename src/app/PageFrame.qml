import QtQuick
import Kavro

// One entry of the page stack: the page loaded inside the window frame.
AppWindowFrame {
    id: frame
    property url pageUrl
    property var pageProperties: ({})
    readonly property Item page: loader.item

    Loader {
        id: loader
        objectName: "pageLoader"
        anchors.fill: parent
        focus: true
        Component.onCompleted: loader.setSource(frame.pageUrl, frame.pageProperties)
    }
}
