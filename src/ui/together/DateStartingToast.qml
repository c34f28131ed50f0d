import QtQuick
import Ombla

// The greeting of a lobby opened because a planned movie date has just
// started: it slides in over 700 ms, stays 5 s, fades out over 600 ms and
// never takes pointer input.
Rectangle {
    id: root
    property string heart: ""
    property real slide: 1
    objectName: "date-starting-toast"
    width: label.implicitWidth + 36
    height: 44
    radius: 22
    color: "#E6201418"
    border.color: "#33FF5C8A"
    enabled: false
    transform: Translate { y: -24 * root.slide }

    SequentialAnimation {
        running: true
        ParallelAnimation {
            NumberAnimation { target: root; property: "slide"; from: 1; to: 0; duration: 700; easing.type: Easing.OutCubic }
            NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: 700 }
        }
        PauseAnimation { duration: 5000 }
        NumberAnimation { target: root; property: "opacity"; to: 0; duration: 600 }
    }

    Text {
        id: label
        anchors.centerIn: parent
        text: "Your movie date is starting " + root.heart
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }
}
