import QtQuick
import Ombla

// The ending: the year ahead, the year's numbers as chips, and the way to
// watch again or close.
RecapSlideView {
    id: slide
    backdrop: Component {
        FloatingEmojis {
            clock: slide.clock
            emojis: slide.content.floating
            count: 18
        }
    }
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            pop: true
            Text { text: "❤️"; textFormat: Text.PlainText; font.pixelSize: 90 * slide.s }
        }
        Item { width: 1; height: 16 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.1
            RecapText {
                objectName: "recap-outro-heading"
                width: slide.layoutWidth
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                s: slide.s
                kind: "h1"
                size: 80
                text: slide.content.heading
            }
        }
        Item { width: 1; height: 10 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.18
            RecapText {
                width: slide.layoutWidth
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                s: slide.s
                text: slide.content.body
            }
        }
        Item { width: 1; height: 30 * slide.s }
        RecapWrap {
            anchors.horizontalCenter: parent.horizontalCenter
            maxWidth: slide.layoutWidth
            spacing: 12 * slide.s
            lineSpacing: 12 * slide.s
            Repeater {
                model: slide.content.chips
                Reveal {
                    required property var modelData
                    required property int index
                    timeline: slide.enter
                    delay: 0.28 + 0.07 * index
                    pop: true
                    Rectangle {
                        width: chip.width + 40 * slide.s
                        height: chip.height + 20 * slide.s
                        radius: height / 2
                        color: "#33FFFFFF"
                        Text {
                            id: chip
                            objectName: "recap-outro-chip"
                            anchors.centerIn: parent
                            text: modelData
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 18 * slide.s
                            font.weight: 700
                        }
                    }
                }
            }
        }
        Item { width: 1; height: 40 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.5
            RecapWrap {
                maxWidth: slide.layoutWidth
                spacing: 14
                lineSpacing: 14
                PrimaryButton {
                    objectName: "recap-watch-again"
                    label: "Watch again"
                    icon: "replay"
                    action: function() { if (slide.actions) slide.actions.replay() }
                }
                SecondaryButton {
                    objectName: "recap-close-story"
                    label: "Close"
                    icon: "close"
                    action: function() { if (slide.actions) slide.actions.close() }
                }
            }
        }
    }
}
