import QtQuick
import Ombla

// A year with nothing watched yet: the invitation to start.
RecapSlideView {
    id: slide
    maxWidth: 820
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            pop: true
            Text { text: "🍿"; textFormat: Text.PlainText; font.pixelSize: 110 * slide.s }
        }
        Item { width: 1; height: 24 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.12
            RecapText {
                width: slide.layoutWidth
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                s: slide.s
                kind: "h1"
                text: slide.content.heading
            }
        }
        Item { width: 1; height: 16 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.24
            RecapText {
                width: slide.layoutWidth
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                s: slide.s
                text: "Nothing's been watched yet this year. Start something together and your story fills up here."
            }
        }
        Item { width: 1; height: 34 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.36
            PrimaryButton {
                objectName: "recap-find-something"
                label: "Find something to watch"
                icon: "movie"
                action: function() { if (slide.actions) slide.actions.close() }
            }
        }
    }
}
