import QtQuick
import Ombla

// A big plush seat of the lobby under a person: while it waits it faces
// the viewer and breathes a soft glow; when its person joins it swings in
// from edge-on, a little past facing, and settles. A seat made for someone
// who has already joined does not swing.
Item {
    id: root
    property bool taken: false
    // The person placed on the seat.
    property Component child: null
    // The session theme's id: the seat's palette.
    property string seatTheme: ""
    property real size: 170

    // A function answering milliseconds in place of the frame clock (tests).
    property alias clock: motion.clock
    readonly property alias now: motion.now

    // The swing (700 ms) from when the person joined; the breathing glow
    // (1400 ms each way) from when the seat was made.
    property double _flipAt: -1
    property double _breathFrom: 0
    readonly property real flip: !taken ? 0 : _flipAt < 0 ? 1 : Math.min(1, Math.max(0, (now - _flipAt) / 700))
    readonly property real breath: {
        var p = ((((now - _breathFrom) % 2800) + 2800) % 2800) / 1400
        return p <= 1 ? p : 2 - p
    }
    readonly property real turn: taken ? SeatViews.seatTurn(flip) : 0

    width: size
    height: 1.1 * size

    // Runs only while something moves: the glow of an empty seat, a swing.
    MotionClock {
        id: motion
        running: !root.taken || (root._flipAt >= 0 && root.now - root._flipAt < 700)
    }
    property bool _made: false
    Component.onCompleted: {
        _breathFrom = motion.now
        _made = true
    }
    onTakenChanged: {
        if (!_made)
            return
        if (taken) {
            motion.refresh()
            _flipAt = motion.now
        } else {
            _flipAt = -1
            _breathFrom = motion.now
        }
    }

    PlushSeatPainter {
        objectName: "lobby-seat-painter"
        anchors.fill: parent
        theme: root.seatTheme
        glow: root.taken ? 0 : 0.5 + 0.5 * root.breath
        transform: DepthTurn {
            angle: root.turn
            origin: Qt.point(root.width / 2, root.height / 2)
            depth: 0.0015
        }
    }
    Loader {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 0.06 * root.size
        sourceComponent: root.child
    }
}
