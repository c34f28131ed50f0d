import QtQuick
import Ombla

// The titles both finished, fanned out.
RecapSlideView {
    id: slide
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            RecapText { s: slide.s; kind: "kicker"; text: "SHARED FAVOURITES" }
        }
        Item { width: 1; height: 8 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.06
            RecapText {
                objectName: "recap-shared-heading"
                width: slide.layoutWidth
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                s: slide.s
                kind: "h1"
                size: 48
                text: slide.content.heading
            }
        }
        Item { width: 1; height: 44 * slide.s }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 18 * slide.s
            Repeater {
                model: slide.content.titles
                PopPoster {
                    required property var modelData
                    required property int index
                    objectName: "shared-poster"
                    width: 160 * slide.s
                    timeline: slide.enter
                    title: modelData.title
                    start: 0.2 + 0.08 * index
                    tilt: modelData.tilt
                }
            }
        }
    }
}
