import QtQuick
import Kavro

// One playable entry (an episode or a part): thumbnail with a play circle, duration and label,
// a chevron. Tappable as a whole; compact below 460 wide.
PressableCard {
    id: row
    required property episode entry
    // DetailScreenState.rowLookFor(the row's width), from the page.
    property detailRowLook look

    focusScale: 1.015
    cornerRadius: 18
    accessibleName: label.text
    height: Math.max(look.thumbHeight, texts.implicitHeight) + 2 * 12

    GlassPanel {
        anchors.fill: parent
        radius: row.cornerRadius
        tint: row.highlighted ? Qt.rgba(1, 1, 1, 0.1) : Qt.rgba(1, 1, 1, 0.05)
        borderColor: Qt.rgba(1, 1, 1, 0.1)
    }

    RoundedClip {
        id: thumb
        objectName: "entryThumb"
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.look.thumbWidth
        height: row.look.thumbHeight
        radius: 10
        Rectangle { anchors.fill: parent; color: "#0A0A0C" }
        KavroNetworkImage {
            anchors.fill: parent
            visible: row.entry.thumbnail !== ""
            url: row.entry.thumbnail
            memCacheWidth: 320
            memCacheHeight: 180
            fadeDuration: 250
        }
        Icon {
            visible: row.entry.thumbnail === ""
            anchors.centerIn: parent
            size: 24
            name: "film"
            color: "#8E8E93"
        }
        Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.25) }
    }
    GlassPanel {
        anchors.centerIn: thumb
        width: row.look.playSize
        height: width
        radius: width / 2
        source: thumb
        tint: Qt.rgba(1, 1, 1, 0.18)
        borderColor: Qt.rgba(1, 1, 1, 0.3)
        Icon { anchors.centerIn: parent; size: row.look.playIconSize; name: "play"; color: "white" }
    }

    Column {
        id: texts
        anchors {
            left: thumb.right; leftMargin: row.look.gap
            right: chevron.left; rightMargin: 10
            verticalCenter: parent.verticalCenter
        }
        spacing: 4
        PlainText {
            objectName: "entryDuration"
            visible: row.entry.duration !== ""
            text: row.entry.duration
            color: AppleTvTheme.darkTheme.primary
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        PlainText {
            id: label
            objectName: "entryLabel"
            width: parent.width
            text: row.entry.caption !== "" ? row.entry.caption : row.entry.title
            font.pixelSize: 14
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
    }
    Icon {
        id: chevron
        anchors { right: parent.right; rightMargin: 14; verticalCenter: parent.verticalCenter }
        size: 18
        name: "chevron-right"
        color: "#8E8E93"
    }
}
