import QtQuick
import Ombla

// The nights watched together and the titles they held.
RecapSlideView {
    id: slide
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            RecapText { s: slide.s; kind: "kicker"; text: "WATCHED TOGETHER" }
        }
        Item { width: 1; height: 10 * slide.s }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 60 * slide.s
            RecapStat {
                objectName: "recap-together-sessions"
                anchors.bottom: parent.bottom
                timeline: slide.enter
                s: slide.s
                start: 0.06
                value: slide.content.sessions.value
                label: slide.content.sessions.label
            }
            RecapStat {
                objectName: "recap-together-minutes"
                anchors.bottom: parent.bottom
                timeline: slide.enter
                s: slide.s
                start: 0.14
                value: slide.content.minutes.value
                label: slide.content.minutes.label
            }
        }
        Item { width: 1; height: 16 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.22
            RecapText { s: slide.s; text: "Miles apart, same scene at the same second." }
        }
        Item { width: 1; height: 36 * slide.s }
        RecapWrap {
            anchors.horizontalCenter: parent.horizontalCenter
            maxWidth: slide.layoutWidth
            spacing: 14 * slide.s
            lineSpacing: 14 * slide.s
            Repeater {
                model: slide.content.titles
                PopPoster {
                    required property var modelData
                    required property int index
                    objectName: "together-poster"
                    width: 110 * slide.s
                    timeline: slide.enter
                    title: modelData.title
                    start: 0.3 + 0.05 * index
                    tilt: modelData.tilt
                }
            }
        }
    }
}
