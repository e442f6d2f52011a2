import QtQuick
import Kavro

// Base of the cards (posters, profiles, devices): grows a little under the pointer or the
// keyboard focus (one look for both), shrinks while pressed, and activates like a button.
// Content goes inside.
Pressable {
    id: card
    property real focusScale: 1.05
    property real pressedScale: 0.97
    property int scaleDuration: 180
    property int pressDuration: 180
    // Pointer over the card or keyboard focus on it: the card's raised look.
    property bool highlighted: hovered || activeFocus
    // The animated scale of that look. A card that grows only part of itself (a poster beside
    // its rank numeral) turns `scalesItself` off and applies `lookScale` to that part.
    property bool scalesItself: true
    property real lookScale: pressed ? pressedScale : (highlighted ? focusScale : 1)
    Behavior on lookScale {
        id: scaleBehavior
        NumberAnimation {
            duration: scaleBehavior.targetValue === card.pressedScale ? card.pressDuration : card.scaleDuration
            easing.type: Easing.OutCubic
        }
    }

    cornerRadius: AppleTvTheme.darkTheme.cardRadius
    scale: scalesItself ? lookScale : 1
    z: highlighted ? 1 : 0
}
