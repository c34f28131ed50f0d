import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The synchronised 3-2-1 before a shared start, full screen. Its time comes
// only from `now` (the server clock), so every participant's numbers change
// at the same server moment; `done` is signalled once per target, on the
// first frame that reaches it.
Item {
    id: root
    property string theme: ""
    // The start, server milliseconds.
    property double target: 0
    // A function answering the server time in milliseconds.
    property var now: null
    property string label: ""
    property string subtitle: ""
    // The backdrop's opacity while counting.
    property real dim: 0.55
    signal done()

    readonly property double leftMs: target - ticker.now
    readonly property var face: SessionViews.countdown(leftMs)
    readonly property var look: SessionViews.countdownLook(theme)
    readonly property bool reached: face.done
    property bool _fired: false

    // Another target is another start: it fires again.
    onTargetChanged: _fired = false
    // Reads the clock now rather than at this frame's tick, for a view that
    // shows the countdown on a reading of its own made this frame.
    function refresh() { ticker.refresh() }

    ServerTimeTicker {
        id: ticker
        clock: root.now
        onTicked: {
            if (root.leftMs < 1 && !root._fired) {
                root._fired = true
                root.done()
            }
        }
    }

    Rectangle {
        objectName: "countdown-backdrop"
        anchors.fill: parent
        color: root.look.backdrop
        opacity: root.reached ? 0 : root.dim
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    Column {
        id: content
        objectName: "countdown-content"
        anchors.centerIn: parent
        spacing: 0
        opacity: root.reached ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 250 } }

        Text {
            objectName: "countdown-label"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.label.toUpperCase()
            textFormat: Text.PlainText
            color: "#B3FFFFFF"
            font.pixelSize: 15
            font.bold: true
            font.letterSpacing: 3
        }
        Item { width: 1; height: 22 }
        RingPainter {
            objectName: "countdown-ring"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 190
            height: 190
            progress: root.face.b
            theme: root.theme

            Item {
                id: faceItem
                objectName: "countdown-face"
                anchors.centerIn: parent
                width: 150
                height: 150
                scale: root.face.scale
                opacity: root.face.blink

                Text {
                    id: digit
                    objectName: "countdown-" + root.face.n
                    visible: root.face.n < 4
                    anchors.centerIn: parent
                    text: String(root.face.n)
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 96
                    font.weight: Font.Black
                    lineHeight: 1
                }
                Glow {
                    anchors.fill: digit
                    visible: digit.visible
                    source: digit
                    radius: 30
                    samples: 61
                    spread: 0.2
                    color: root.look.glow
                    // The digit only changes once a second while its face
                    // pops every frame: blur it once per digit, not per frame.
                    cached: true
                }
                KitIcon {
                    objectName: "countdown-heart"
                    visible: root.face.n >= 4
                    anchors.centerIn: parent
                    name: "favorite"
                    size: 84
                    color: root.look.heart
                }
            }
        }
        Item { width: 1; height: 22; visible: root.subtitle !== "" }
        Text {
            objectName: "countdown-subtitle"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: root.subtitle !== ""
            text: root.subtitle
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 16
        }
    }
}
