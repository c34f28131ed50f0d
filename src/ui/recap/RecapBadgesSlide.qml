import QtQuick
import Ombla

// The badges earned in the year, and the few nearly there.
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
            delay: 0.06
            RecapText {
                objectName: "recap-badges-heading"
                width: slide.layoutWidth
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                s: slide.s
                kind: "h1"
                size: 48
                text: slide.content.heading
            }
        }
        Item { width: 1; height: 36 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.2
            pop: true
            BadgeStrip {
                width: slide.layoutWidth
                badges: slide.content.earned
                max: 6
            }
        }
        Item { width: 1; height: 28 * slide.s; visible: almost.visible }
        Column {
            id: almost
            anchors.horizontalCenter: parent.horizontalCenter
            visible: slide.content.underWay.length > 0
            Reveal {
                anchors.horizontalCenter: parent.horizontalCenter
                timeline: slide.enter
                delay: 0.45
                RecapText { s: slide.s; kind: "kicker"; text: "Almost there" }
            }
            Item { width: 1; height: 14 * slide.s }
            Reveal {
                anchors.horizontalCenter: parent.horizontalCenter
                timeline: slide.enter
                delay: 0.5
                BadgeStrip {
                    objectName: "recap-badges-under-way"
                    width: slide.layoutWidth
                    badges: slide.content.underWay
                    max: 3
                }
            }
        }
    }
}
