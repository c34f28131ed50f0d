import QtQuick
import Ombla

// The stage curtain over the video around a themed start. Its time comes
// only from `now` (the server clock), so every participant's curtain stands
// the same at the same moment; only whether it opens from closed depends
// on when this one came into view. Done 1600 ms after the start.
Item {
    id: intro
    property string theme: ""
    // The synchronised start, server milliseconds.
    property double target: 0
    // The server time now, in milliseconds.
    property var now: null
    property bool done: false
    // The server time the curtain was last drawn at.
    property double frameNow: 0
    signal finished()

    property double _shownAt: 0
    property bool _closedAtFirst: false
    property bool _reduced: false
    property var _frame: ({ closed: 0.3, lift: 0, opacity: 1, tie: 1 })

    function _tick() {
        if (done || typeof now !== "function")
            return
        var t = now()
        frameNow = t
        if (CurtainTiming.finished(target, t)) {
            done = true
            finished()
            return
        }
        _frame = CurtainTiming.frameAt(_closedAtFirst, _reduced, t - _shownAt, target - t)
    }

    // A new start time is a new curtain.
    property double _builtFor: -1
    function _begin() {
        _builtFor = target
        done = false
        _shownAt = typeof now === "function" ? now() : 0
        _closedAtFirst = CurtainTiming.closedAtFirst(target, _shownAt)
        _reduced = CurtainTiming.reduceMotion()
        _tick()
    }
    onTargetChanged: if (_builtFor >= 0 && target !== _builtFor) _begin()
    Component.onCompleted: _begin()

    FrameAnimation {
        running: !intro.done
        onTriggered: intro._tick()
    }

    CurtainPainter {
        objectName: "curtain-intro"
        anchors.fill: parent
        visible: !intro.done && intro._frame.opacity > 0
        opacity: intro._frame.opacity
        theme: intro.theme
        closed: intro._frame.closed
        lift: intro._frame.lift
        tie: intro._frame.tie
    }
}
