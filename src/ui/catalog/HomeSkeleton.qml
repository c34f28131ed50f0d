import QtQuick
import Ombla

// The home page while it loads: a billboard placeholder with bars in the
// shape of its text and buttons, then two rows.
Item {
    id: skeleton
    objectName: "HomeSkeleton"
    readonly property real gutter: Theme.pageGutter(width)
    readonly property real heroHeight: HomeRules.skeletonHeroHeight(width, Window.height > 0 ? Window.height : height)
    clip: true
    Column {
        width: skeleton.width
        spacing: 36
        Item {
            width: skeleton.width
            height: skeleton.heroHeight
            Shimmer { anchors.fill: parent; radius: 0 }
            Column {
                x: skeleton.gutter
                anchors.bottom: parent.bottom
                anchors.bottomMargin: skeleton.heroHeight * 0.22
                spacing: 12
                Shimmer { width: 380; height: 90 }
                Shimmer { width: 300; height: 18 }
                Shimmer { width: 480; height: 60 }
                Row {
                    spacing: 12
                    Shimmer { width: 130; height: 46 }
                    Shimmer { width: 160; height: 46 }
                }
            }
        }
        SkeletonRow { width: skeleton.width }
        SkeletonRow { width: skeleton.width }
    }
}
