import QtQuick
import Ombla

// A tile that rises into place: it waits 45 ms per place (at most 540 ms),
// then fades in and slides up 24 px over 520 ms, once.
Item {
    id: entrance
    property int index: 0
    default property alias content: holder.data
    readonly property int delay: ListRules.staggerDelay(index)
    // 0 until the wait is over, 1 at the end.
    property real progress: 0

    Item {
        id: holder
        width: entrance.width
        height: entrance.height
        opacity: entrance.progress
        y: 24 * (1 - entrance.progress)
    }
    SequentialAnimation {
        id: run
        PauseAnimation { duration: entrance.delay }
        NumberAnimation {
            target: entrance
            property: "progress"
            from: 0
            to: 1
            duration: 520
            easing.type: Easing.OutCubic
        }
    }
    Component.onCompleted: run.start()
}
