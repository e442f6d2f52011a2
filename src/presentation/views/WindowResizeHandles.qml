import QtQuick
import Kavro

// Invisible grips along the edges and corners of a frameless window.
Item {
    id: handles
    readonly property int grip: 5
    readonly property int corner: 12
    // The title bar's window buttons sit in the top-right corner: no grip may lie over them,
    // or a press meant to close would start a resize.
    property real buttonsWidth: 0
    property real buttonsHeight: 0

    component Grip: MouseArea {
        property int edges: 0
        acceptedButtons: Qt.LeftButton
        onPressed: WindowManager.startResizing(edges)
    }

    Grip { edges: Qt.LeftEdge; cursorShape: Qt.SizeHorCursor; x: 0; y: handles.corner; width: handles.grip; height: parent.height - 2 * handles.corner }
    Grip { edges: Qt.RightEdge; cursorShape: Qt.SizeHorCursor; x: parent.width - handles.grip; y: Math.max(handles.corner, handles.buttonsHeight); width: handles.grip; height: parent.height - handles.corner - y }
    Grip { edges: Qt.TopEdge; cursorShape: Qt.SizeVerCursor; x: handles.corner; y: 0; width: parent.width - handles.corner - Math.max(handles.corner, handles.buttonsWidth); height: 3 }
    Grip { edges: Qt.BottomEdge; cursorShape: Qt.SizeVerCursor; x: handles.corner; y: parent.height - handles.grip; width: parent.width - 2 * handles.corner; height: handles.grip }
    Grip { edges: Qt.TopEdge | Qt.LeftEdge; cursorShape: Qt.SizeFDiagCursor; x: 0; y: 0; width: handles.corner; height: handles.grip }
    Grip { edges: Qt.TopEdge | Qt.RightEdge; visible: handles.buttonsWidth === 0; cursorShape: Qt.SizeBDiagCursor; x: parent.width - handles.corner; y: 0; width: handles.corner; height: handles.grip }
    Grip { edges: Qt.BottomEdge | Qt.LeftEdge; cursorShape: Qt.SizeBDiagCursor; x: 0; y: parent.height - handles.corner; width: handles.corner; height: handles.corner }
    Grip { edges: Qt.BottomEdge | Qt.RightEdge; cursorShape: Qt.SizeFDiagCursor; x: parent.width - handles.corner; y: parent.height - handles.corner; width: handles.corner; height: handles.corner }
}
