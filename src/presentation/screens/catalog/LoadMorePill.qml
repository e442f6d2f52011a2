import QtQuick
import Kavro

// "Desplázate para cargar más títulos" under the catalog grid; while a page loads it shows a
// spinner and takes no clicks.
Pressable {
    id: pill
    property bool busy: false
    width: row.implicitWidth + 56
    height: row.implicitHeight + 24
    cornerRadius: 26
    enabled: !busy
    opacity: 1
    accessibleName: busy ? "Cargando más títulos..." : "Desplázate para cargar más títulos"

    GlassPanel {
        anchors.fill: parent
        radius: pill.cornerRadius
        tint: pill.hovered ? Qt.rgba(1, 1, 1, 0.22) : Qt.rgba(1, 1, 1, 0.16)
        borderColor: Qt.rgba(1, 1, 1, 0.3)
        borderWidth: 1
        shadowColor: Qt.rgba(0, 0, 0, 0.35)
        shadowBlur: 14
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: pill.busy ? 10 : 8
        KavroSpinner {
            visible: pill.busy
            anchors.verticalCenter: parent.verticalCenter
            size: 16
            strokeWidth: 2
            color: "#64D2FF"
        }
        Icon {
            visible: !pill.busy
            anchors.verticalCenter: parent.verticalCenter
            name: "chevrons-down"; size: 16; width: 16; height: 16
            color: "#8E8E93"
        }
        PlainText {
            objectName: "loadMoreText"
            anchors.verticalCenter: parent.verticalCenter
            text: pill.busy ? "Cargando más títulos..." : "Desplázate para cargar más títulos"
            color: pill.busy ? "white" : "#8E8E93"
            font.pixelSize: 13
            font.weight: pill.busy ? Font.DemiBold : Font.Medium
        }
    }
}
