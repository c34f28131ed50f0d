import QtQuick
import Ombla

// The genres the year kept coming back to, as growing bars.
RecapSlideView {
    id: slide
    maxWidth: 1000
    Column {
        width: slide.layoutWidth
        Reveal {
            timeline: slide.enter
            RecapText { s: slide.s; kind: "kicker"; text: slide.content.kicker }
        }
        Item { width: 1; height: 8 * slide.s }
        Reveal {
            timeline: slide.enter
            delay: 0.06
            RecapText {
                width: slide.layoutWidth
                wrapMode: Text.WordWrap
                s: slide.s
                kind: "h1"
                text: slide.content.heading
            }
        }
        Item { width: 1; height: 40 * slide.s }
        GenreBars {
            width: slide.layoutWidth
            timeline: slide.enter
            items: slide.content.bars
            from: "#FFFFB53D"
            to: "#FFFF4F9A"
            s: slide.s
        }
        Item { width: 1; height: 16 * slide.s; visible: favourites.visible }
        Reveal {
            id: favourites
            visible: slide.content.favourites.length > 0
            timeline: slide.enter
            delay: 0.7
            RecapText {
                objectName: "recap-genre-favourites"
                width: slide.layoutWidth
                wrapMode: Text.WordWrap
                s: slide.s
                text: slide.content.favourites
            }
        }
    }
}
