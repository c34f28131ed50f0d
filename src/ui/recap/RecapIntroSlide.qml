import QtQuick
import Ombla

// The story's opening: who it is about, "Our", the year, "in movies".
RecapSlideView {
    id: slide
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: slide.content.people.length > 0
            timeline: slide.enter
            pop: true
            Row {
                Repeater {
                    model: slide.content.people
                    Row {
                        required property var modelData
                        required property int index
                        Item {
                            visible: index > 0
                            width: heart.width + 28 * slide.s
                            height: avatar.height
                            KitIcon {
                                id: heart
                                anchors.centerIn: parent
                                name: "favorite"
                                size: 34 * slide.s
                                color: "#FFFFB3C1"
                            }
                        }
                        RecapPerson {
                            id: avatar
                            person: modelData
                            diameter: 84 * slide.s
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 26 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.12
            RecapText { objectName: "recap-intro-kicker"; s: slide.s; kind: "kicker"; text: slide.content.kicker }
        }
        Item { width: 1; height: 18 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.2
            RecapText { s: slide.s; kind: "h1"; text: "Our" }
        }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.28
            rise: 60
            pop: true
            GradientText {
                objectName: "recap-intro-year"
                text: slide.content.year
                colors: ["white", "#FFFFB53D", "#FFFF4F9A"]
                pixelSize: 210 * slide.s
                weight: 900
                letterSpacing: -5 * slide.s
            }
        }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.4
            RecapText { s: slide.s; kind: "h1"; text: "in movies" }
        }
        Item { width: 1; height: 40 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.7
            RecapText { s: slide.s; color: "#99FFFFFF"; text: "Tap or press → to begin" }
        }
    }
}
