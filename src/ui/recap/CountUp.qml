import QtQuick
import Ombla

// A number that counts up to its target as its timeline passes from
// `start` over `span`, in the English grouped form (1,234). The app's font
// draws figures of one width, so the number does not shake as it counts.
Text {
    property var timeline: null
    property var target: 0
    property real start: 0
    property real span: 0.55

    textFormat: Text.PlainText
    color: "white"
    text: StoryMotion.count(target, timeline ? StoryMotion.t(timeline.value, start, span, "quart") : 0)
}
