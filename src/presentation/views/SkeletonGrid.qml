import QtQuick
import QtQuick.Window
import Kavro

// Cards in rows while a catalog loads. Does not scroll; takes the height of its rows.
Item {
    id: root

    property int itemCount: 12
    readonly property real margin: SkeletonLayout.gridMargin(Window.width)
    readonly property var spec: SkeletonLayout.grid(width - 2 * margin, itemCount)

    implicitHeight: spec.height

    AppleTvShimmer {
        anchors.fill: parent

        Grid {
            objectName: "skeletonGridCells"
            x: root.margin
            columns: root.spec.columns
            rowSpacing: root.spec.verticalSpacing
            columnSpacing: root.spec.horizontalSpacing
            Repeater {
                model: root.itemCount
                SkeletonCard {
                    width: root.spec.cellWidth
                    height: root.spec.cellHeight
                    radius: root.spec.cardRadius
                }
            }
        }
    }
}
