import QtQuick

// "XXXX-XXXX" character boxes while a device code is fetched.
Item {
    id: root

    implicitWidth: row.implicitWidth
    implicitHeight: 52

    component CharBox: Rectangle { width: 38; height: 52; radius: 8; color: "#1E1E26" }

    AppleTvShimmer {
        anchors.fill: parent

        Row {
            id: row
            anchors.horizontalCenter: parent.horizontalCenter
            Row { spacing: 3; Repeater { model: 4; CharBox {} } }
            Item {
                width: 6 + 12 + 6; height: 52
                Rectangle { x: 6; anchors.verticalCenter: parent.verticalCenter; width: 12; height: 3; radius: 1.5; color: "#40FFFFFF" }
            }
            Row { spacing: 3; Repeater { model: 4; CharBox {} } }
        }
    }
}
