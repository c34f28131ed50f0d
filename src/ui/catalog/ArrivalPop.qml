import QtQuick
import Ombla

// A grid card that pops in when a jump lands on its letter: it drops to
// 35 % opacity, 18 lower and 92 % of its size at once, then settles
// (index − first) × 40 ms later over 520 ms. At rest it is unchanged.
Item {
    id: pop
    // The card's position in the grid, and the watched range [first, end)
    // of the last landing (undefined when none).
    property int index: 0
    property var arrival: undefined
    default property alias content: holder.data
    // The animation's value: 1 at rest.
    property real progress: 1
    readonly property real settled: 1 - Math.pow(1 - progress, 3)

    Item {
        id: holder
        anchors.fill: parent
        opacity: Math.max(0, Math.min(1, (1 - Math.pow(1 - pop.progress, 2)) * 0.65 + 0.35))
        transform: [
            Scale {
                origin.x: holder.width / 2
                origin.y: holder.height / 2
                xScale: 0.92 + 0.08 * pop.settled
                yScale: 0.92 + 0.08 * pop.settled
            },
            Translate { y: (1 - pop.settled) * 18 }
        ]
    }

    SequentialAnimation {
        id: run
        property int wait: 0
        PropertyAction { target: pop; property: "progress"; value: 0 }
        PauseAnimation { duration: run.wait }
        NumberAnimation { target: pop; property: "progress"; from: 0; to: 1; duration: 520 }
    }

    onArrivalChanged: {
        var delay = RailRules.arrivalDelay(index, arrival)
        if (delay < 0)
            return
        run.stop()
        run.wait = delay
        run.start()
    }
}
