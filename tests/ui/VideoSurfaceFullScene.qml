import QtQuick
import Kavro

// A surface filling its window, as the player page has it, with a capture of its lower strip
// beside the picture (glass over the video reads it that way).
Item {
    id: root
    property MpvPlayer player

    VideoSurface {
        id: surface
        objectName: "surface"
        anchors.fill: parent
        player: root.player
    }
    ShaderEffectSource {
        objectName: "capture"
        sourceItem: surface
        sourceRect: Qt.rect(0, surface.height - 120, surface.width, 120)
        x: 0
        y: 0
        width: surface.width / 4
        height: 30
    }
}
