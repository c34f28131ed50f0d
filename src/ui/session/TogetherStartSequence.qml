import QtQuick
import Ombla

// What everyone sees before the session's first start: the intro (or, with
// the intro switched off, a plain waiting screen) until 3 s before the
// start, then the countdown. The phase comes from the server clock and only
// moves forward; once the countdown is reached this view stops reading the
// clock and the countdown keeps its own time.
Item {
    id: root
    property string theme: ""
    property double target: 0
    property var now: null
    property var people: []
    property bool romantic: false
    property var names: []
    property var title: null
    property bool introOn: true
    property string label: "Starting together"
    property string subtitle: ""
    signal done()

    // The first frame at creation; later ones only from the ticker.
    property var frame: SessionViews.startFrame(target - ticker.read(), introOn)
    // Keep that first value: the clock read above must not drive it.
    Component.onCompleted: frame = frame
    readonly property string phase: frame.phase
    readonly property bool counting: phase === "countdown" || phase === "done"
    // The countdown is made a second before it shows, so the frame of its
    // first digit does not also pay for building it: that frame would show
    // the 3 late by as long as the build takes, against everyone else's.
    readonly property bool countdownNear: counting || target - ticker.now <= 4000
    // The countdown made early ticks on its own: on the frame it shows, its
    // last reading may still be a second away and show the heart for one
    // frame, so it reads the clock again then.
    onCountingChanged: if (counting && countdown.item) countdown.item.refresh()

    function _order(p) {
        return p === "countdown" || p === "done" ? 2 : 1
    }

    ServerTimeTicker {
        id: ticker
        clock: root.now
        running: !root.counting
        onTicked: {
            var next = SessionViews.startFrame(root.target - now, root.introOn)
            // Never back from the countdown to the intro.
            if (root._order(next.phase) < root._order(root.frame.phase))
                return
            if (next.phase !== root.frame.phase || next.t !== root.frame.t)
                root.frame = next
        }
    }

    Loader {
        objectName: "together-intro"
        anchors.fill: parent
        visible: opacity > 0
        active: visible
        opacity: root.phase === "intro" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 350 } }
        sourceComponent: TogetherIntro {
            progress: root.frame.t
            people: root.people
            title: root.title
            romantic: root.romantic
            names: root.names
        }
    }

    Rectangle {
        objectName: "together-waiting"
        anchors.fill: parent
        visible: opacity > 0
        opacity: root.phase === "waiting" ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 350 } }
        color: "#D9000000"
        Text {
            anchors.centerIn: parent
            text: root.label.toUpperCase()
            textFormat: Text.PlainText
            color: "#B3FFFFFF"
            font.pixelSize: 15
            font.bold: true
            font.letterSpacing: 3
        }
    }

    Loader {
        id: countdown
        objectName: "together-countdown"
        anchors.fill: parent
        active: root.countdownNear
        opacity: root.counting ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 350 } }
        sourceComponent: TogetherCountdown {
            theme: root.theme
            target: root.target
            now: root.now
            label: root.label
            subtitle: root.subtitle
            dim: 0.85
            onDone: root.done()
        }
    }
}
