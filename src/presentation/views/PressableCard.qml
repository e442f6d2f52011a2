import QtQuick
import Kavro

// Base of the cards (posters, profiles, devices): grows a little under the pointer or the
// keyboard focus and activates like a button. Content goes inside.
Pressable {
    id: card
    property real focusScale: 1.05
    property int scaleDuration: 180
    cornerRadius: AppleTvTheme.darkTheme.cardRadius
    scale: pressed ? 0.97 : (hovered || activeFocus ? focusScale : 1)
    z: hovered || activeFocus ? 1 : 0
    Behavior on scale { NumberAnimation { duration: card.scaleDuration; easing.type: Easing.OutCubic } }
}
