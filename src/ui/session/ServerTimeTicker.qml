import QtQuick
import Ombla

// The server clock as the timed session views see it: `now` is read once
// per frame while the ticker runs and stands still while it does not, so
// an idle view costs nothing. `clock` (a function answering server
// milliseconds) replaces the app's clock, for a second client or a test.
FrameAnimation {
    id: ticker
    property var clock: null
    // Ticks from the start unless the view binds this to when it needs time.
    running: true
    property double now: read()
    // After `now` was read for this frame.
    signal ticked()

    function read() {
        return typeof clock === "function" ? clock() : SessionViews.serverNow()
    }
    // Reads the clock at once, not at the next frame.
    function refresh() { now = read() }

    onClockChanged: refresh()
    onRunningChanged: if (running) refresh()
    onTriggered: { refresh(); ticked() }
}
