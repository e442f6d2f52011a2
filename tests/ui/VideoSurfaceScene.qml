import QtQuick
import Kavro

// A video surface on a grey page, so its own black fill shows where it ends.
Rectangle {
    id: root
    property MpvPlayer player
    property int fit: VideoSurface.Contain
    color: "#404040"

    VideoSurface {
        objectName: "surface"
        x: 40
        y: 40
        width: 800
        height: 600
        player: root.player
        fit: root.fit
    }
}
