import QtQuick
import Ombla

// The night sky of a clock card: its seeded stars pulse on one 4 s loop
// that runs only while the layer is shown.
ClockStarsPainter {
    id: stars
    objectName: "twinkling-stars"
    count: 28
    seed: 7
    NumberAnimation on t {
        from: 0
        to: 1
        duration: 4000
        loops: Animation.Infinite
        running: stars.visible
    }
}
