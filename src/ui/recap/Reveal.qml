import QtQuick
import Ombla

// A piece of a recap slide that rises into place and fades in as its
// timeline passes from `delay` to `delay + span`; with `pop` it also grows
// from 60 % with a slight overshoot. Only its own transform and opacity
// follow the timeline: what it holds is laid out once.
Item {
    id: reveal
    property var timeline: null
    property real delay: 0
    property real span: 0.35
    // Pixels, not scaled.
    property real rise: 36
    property bool pop: false
    // The one piece it shows; its own size is the reveal's.
    default property Item content: null

    readonly property real t: timeline ? StoryMotion.t(timeline.value, delay, span) : 0

    implicitWidth: content ? content.width : 0
    implicitHeight: content ? content.height : 0
    onContentChanged: if (content) content.parent = box

    Item {
        id: box
        width: reveal.width
        height: reveal.height
        opacity: Math.max(0, Math.min(1, reveal.t))
        visible: opacity > 0
        transform: [
            Scale {
                origin.x: box.width / 2
                origin.y: box.height / 2
                xScale: reveal.pop ? 0.6 + 0.4 * StoryMotion.t(reveal.t, 0, 1, "back") : 1
                yScale: xScale
            },
            Translate { y: reveal.rise * (1 - reveal.t) }
        ]
    }
}
