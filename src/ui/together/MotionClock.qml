import QtQuick

// The time the seats' motion is drawn at, in milliseconds: read once per
// frame while it runs, and standing still while it does not. `clock` (a
// function answering milliseconds) replaces the frame clock, for a test
// that moves time by hand.
FrameAnimation {
    id: ticker
    property var clock: null
    property double now: read()
    property double _frames: 0
    running: true

    function read() { return typeof clock === "function" ? clock() : _frames }
    function refresh() { now = read() }

    onClockChanged: refresh()
    onTriggered: {
        _frames += frameTime * 1000
        refresh()
    }
}
