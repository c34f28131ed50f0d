import QtQuick
import Ombla

// What was taken along for offline nights.
RecapSlideView {
    id: slide
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            RecapText { s: slide.s; kind: "kicker"; text: "DOWNLOADED FOR THE ROAD" }
        }
        Item { width: 1; height: 8 * slide.s }
        CountUp {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            target: slide.content.count
            start: 0.06
            font.pixelSize: 180 * slide.s
            font.weight: 900
            font.letterSpacing: -5 * slide.s
            lineHeight: 1.0
        }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.12
            RecapText { objectName: "recap-downloads-heading"; s: slide.s; kind: "h1"; size: 40; text: slide.content.heading }
        }
        Item { width: 1; height: 30 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.3
            Rectangle {
                width: pill.width + 52 * slide.s
                height: pill.height + 32 * slide.s
                radius: height / 2
                color: "#26FFFFFF"
                RecapText {
                    id: pill
                    objectName: "recap-downloads-pill"
                    anchors.centerIn: parent
                    s: slide.s
                    font.weight: 600
                    text: slide.content.pill
                }
            }
        }
    }
}
