import QtQuick
import Kavro

// A surface filling its window, as the player page has it, with a capture of its lower strip
// beside the picture (glass over the video reads it that way) and a small one of all of it in
// the bottom right corner.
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
    ShaderEffectSource {
        objectName: "wholeCapture"
        sourceItem: surface
        x: parent.width - width
        y: parent.height - height
        width: 320
        height: 180
    }
}
