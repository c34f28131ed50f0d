import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The greeting of a lobby opened because a planned movie date has just
// started: it drops in over 700 ms, fades out 5 s after it appeared and
// stays gone; it never takes pointer input.
Item {
    id: root
    property string heart: ""
    // The drop (0 to 1, springing past its place) and the fade once 5 s are up.
    property real drop: 0
    property real fade: 1
    property bool hidden: false
    objectName: "date-starting"
    width: pill.width
    height: pill.height
    enabled: false
    opacity: Math.max(0, Math.min(1, drop)) * fade
    transform: Translate { y: -30 * (1 - root.drop) }

    NumberAnimation on drop { from: 0; to: 1; duration: 700; easing.type: Easing.OutBack }
    // Cancelled with the view.
    Timer {
        interval: 5000
        running: true
        onTriggered: fadeOut.start()
    }
    NumberAnimation {
        id: fadeOut
        target: root
        property: "fade"
        to: 0
        duration: 600
        onFinished: root.hidden = true
    }

    RectangularGlow {
        anchors.fill: pill
        glowRadius: 16
        spread: 0.1
        cornerRadius: pill.radius + glowRadius
        color: "#59FF4F9A"
    }
    Rectangle {
        id: pill
        width: label.implicitWidth + 40
        height: 48
        radius: 24
        color: "#F0161012"
        border.width: 1
        border.color: "#FFFF4F9A"
        Text {
            id: label
            objectName: "date-starting-text"
            anchors.centerIn: parent
            text: "Your movie date is starting " + root.heart
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 17
            font.weight: Font.Bold
        }
    }
}
