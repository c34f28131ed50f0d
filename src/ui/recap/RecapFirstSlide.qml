import QtQuick
import Ombla

// Where watching together began: the first title and its day.
RecapSlideView {
    id: slide
    Row {
        spacing: 70 * slide.s
        PopPoster {
            id: poster
            anchors.verticalCenter: parent.verticalCenter
            width: 280 * slide.s
            timeline: slide.enter
            title: slide.content.title
            start: 0.05
            tilt: -0.05
            glow: true
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            // Gives way when the slide is narrow.
            width: Math.min(implicitWidth, slide.layoutWidth - poster.width - 70 * slide.s)
            Reveal {
                timeline: slide.enter
                delay: 0.15
                RecapText { s: slide.s; kind: "kicker"; text: "WHERE IT STARTED" }
            }
            Item { width: 1; height: 8 * slide.s }
            Reveal {
                timeline: slide.enter
                delay: 0.2
                RecapText { s: slide.s; kind: "h1"; text: "Our first\nmovie together" }
            }
            Item { width: 1; height: 24 * slide.s }
            Reveal {
                visible: slide.content.date.length > 0
                timeline: slide.enter
                delay: 0.32
                GradientText {
                    objectName: "recap-first-date"
                    text: slide.content.date
                    colors: ["#FFFFC247", "#FFFFB3C1"]
                    pixelSize: 76 * slide.s
                    weight: 900
                    letterSpacing: -1.5 * slide.s
                    lineHeight: 1.05
                }
            }
            Item { width: 1; height: 10 * slide.s }
            Reveal {
                timeline: slide.enter
                delay: 0.42
                Text {
                    width: Math.min(implicitWidth, slide.layoutWidth - poster.width - 70 * slide.s)
                    text: slide.content.name
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 30 * slide.s
                    font.weight: 800
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
