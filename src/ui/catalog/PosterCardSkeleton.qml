import QtQuick
import Ombla

// The shimmering stand-in of one poster card while a grid loads.
Item {
    id: skeleton
    implicitHeight: width * 1.5 + 10 + 12 + 7 + 10
    Shimmer {
        id: poster
        width: skeleton.width
        height: skeleton.width * 1.5
        radius: 4
    }
    Shimmer {
        id: first
        y: poster.height + 10
        width: skeleton.width * 0.8
        height: 12
        radius: 4
    }
    Shimmer {
        y: first.y + first.height + 7
        width: skeleton.width * 0.4
        height: 10
        radius: 4
    }
}
