import QtQuick
import Ombla

// A big counted figure over what it counts.
Reveal {
    id: stat
    property real s: 1
    property var value: 0
    property string label: ""
    property real start: 0
    delay: start
    rise: 40
    Column {
        CountUp {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: stat.timeline
            target: stat.value
            start: stat.start + 0.02
            font.pixelSize: 120 * stat.s
            font.weight: 900
            font.letterSpacing: -5 * stat.s
            lineHeight: 1.0
        }
        RecapText {
            anchors.horizontalCenter: parent.horizontalCenter
            s: stat.s
            font.weight: 700
            text: stat.label
        }
    }
}
