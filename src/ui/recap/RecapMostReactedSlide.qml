import QtQuick
import Ombla

// The moment of the year that drew the most reactions, with its emojis
// floating behind it.
RecapSlideView {
    id: slide
    backdrop: Component {
        FloatingEmojis {
            clock: slide.clock
            emojis: slide.content.emojis
            count: 14
        }
    }
    Row {
        spacing: 64 * slide.s
        PopPoster {
            id: poster
            anchors.verticalCenter: parent.verticalCenter
            width: 250 * slide.s
            timeline: slide.enter
            title: slide.content.title
            start: 0.05
            tilt: 0.04
            glow: true
        }
        Column {
            id: side
            anchors.verticalCenter: parent.verticalCenter
            readonly property real room: slide.layoutWidth - poster.width - 64 * slide.s
            width: Math.min(implicitWidth, room)
            Reveal {
                timeline: slide.enter
                delay: 0.12
                RecapText { s: slide.s; kind: "kicker"; text: "THE MOMENT THAT GOT US" }
            }
            Item { width: 1; height: 8 * slide.s }
            Reveal {
                timeline: slide.enter
                delay: 0.18
                RecapText {
                    width: Math.min(implicitWidth, side.room)
                    wrapMode: Text.WordWrap
                    s: slide.s
                    kind: "h1"
                    text: slide.content.name
                }
            }
            Item { width: 1; height: 8 * slide.s }
            Reveal {
                timeline: slide.enter
                delay: 0.24
                RecapText {
                    objectName: "recap-moment-line"
                    width: Math.min(implicitWidth, side.room)
                    wrapMode: Text.WordWrap
                    s: slide.s
                    text: slide.content.line
                }
            }
            Item { width: 1; height: 26 * slide.s }
            // On one baseline, shrunk to fit.
            Item {
                width: Math.min(line.width, side.room)
                height: line.height * line.scale
                Item {
                    id: line
                    width: reactions.width + 14 * slide.s + word.width
                    height: reactions.height
                    scale: Math.min(1, side.room / Math.max(1, width))
                    transformOrigin: Item.TopLeft
                    CountUp {
                        id: reactions
                        timeline: slide.enter
                        target: slide.content.count
                        start: 0.3
                        font.pixelSize: 110 * slide.s
                        font.weight: 900
                        font.letterSpacing: -5 * slide.s
                        lineHeight: 1.0
                    }
                    Reveal {
                        x: reactions.width + 14 * slide.s
                        y: reactions.baselineOffset - word.baselineOffset
                        timeline: slide.enter
                        delay: 0.35
                        RecapText { id: word; s: slide.s; size: 28; font.weight: 700; text: "reactions" }
                    }
                }
            }
            Item { width: 1; height: 10 * slide.s }
            Row {
                Repeater {
                    model: slide.content.row
                    Reveal {
                        required property var modelData
                        required property int index
                        timeline: slide.enter
                        delay: 0.45 + 0.06 * index
                        pop: true
                        Text {
                            objectName: "moment-emoji"
                            width: implicitWidth + 10 * slide.s
                            text: modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 46 * slide.s
                        }
                    }
                }
            }
        }
    }
}
