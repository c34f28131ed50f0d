import QtQuick
import Ombla

// How much the year held: the total counting up, then one card a person.
RecapSlideView {
    id: slide
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            RecapText { s: slide.s; kind: "kicker"; text: slide.content.kicker }
        }
        Item { width: 1; height: 8 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.05
            rise: 50
            CountUp {
                objectName: "recap-minutes-count"
                timeline: slide.enter
                target: slide.content.count
                start: 0.08
                font.pixelSize: 190 * slide.s
                font.weight: 900
                font.letterSpacing: -5 * slide.s
                lineHeight: 1.0
            }
        }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.14
            RecapText { objectName: "recap-minutes-heading"; s: slide.s; kind: "h1"; size: 40; text: slide.content.heading }
        }
        Item { width: 1; height: 50 * slide.s }
        RecapWrap {
            anchors.horizontalCenter: parent.horizontalCenter
            maxWidth: slide.layoutWidth
            spacing: 36 * slide.s
            lineSpacing: 24 * slide.s
            Repeater {
                model: slide.content.cards
                Reveal {
                    required property var modelData
                    required property int index
                    timeline: slide.enter
                    delay: 0.35 + 0.12 * index
                    RecapPersonMinutes {
                        entry: modelData
                        timeline: slide.enter
                        start: 0.4 + 0.12 * index
                        s: slide.s
                    }
                }
            }
        }
    }
}
