import QtQuick
import Ombla

// The busiest month, over the year's twelve months.
RecapSlideView {
    id: slide
    maxWidth: 1000
    Column {
        width: slide.layoutWidth
        Reveal {
            timeline: slide.enter
            RecapText { s: slide.s; kind: "kicker"; text: slide.content.kicker }
        }
        Item { width: 1; height: 6 * slide.s }
        Reveal {
            timeline: slide.enter
            delay: 0.06
            rise: 50
            GradientText {
                objectName: "recap-month-name"
                text: slide.content.month
                colors: ["#FFFFB53D", "#FFFF5A36"]
                pixelSize: 120 * slide.s
                weight: 900
                letterSpacing: -5 * slide.s
            }
        }
        Reveal {
            timeline: slide.enter
            delay: 0.14
            RecapText { s: slide.s; text: slide.content.line }
        }
        Item { width: 1; height: 40 * slide.s }
        MonthChart {
            width: 1000 * slide.s
            timeline: slide.enter
            months: slide.content.months
            s: slide.s
        }
    }
}
