import QtQuick
import Ombla

// "<label> <time>": the time of day something ends if it starts now. It
// refreshes every 15 s, so the time follows the wall clock while the time
// left stays what the caller gave.
Row {
    id: endsAt
    property real remainingMs: 0
    property string label: "Ends at"
    property color labelColor: "#FF9A9396"
    property color clockColor: "white"
    property real fontSize: 14
    property real maxWidth: 10000
    property int _tick: 0
    readonly property string clock: { endsAt._tick; return CardRules.endsAt(remainingMs) }

    visible: clock !== ""
    spacing: 0
    Text {
        id: labelText
        text: endsAt.label + " "
        textFormat: Text.PlainText
        color: endsAt.labelColor
        font.pixelSize: endsAt.fontSize
        elide: Text.ElideRight
        width: Math.min(implicitWidth, endsAt.maxWidth)
    }
    Text {
        objectName: "endsAtClock"
        text: endsAt.clock
        textFormat: Text.PlainText
        color: endsAt.clockColor
        font.pixelSize: endsAt.fontSize
        elide: Text.ElideRight
        width: Math.max(0, Math.min(implicitWidth, endsAt.maxWidth - labelText.width))
    }

    SchedulerTimer {
        interval: 15000
        repeat: true
        running: true
        onTriggered: endsAt._tick++
    }
}
