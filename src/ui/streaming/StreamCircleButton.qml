import QtQuick
import Ombla

// The round bolt button of the card popover and the episode rows: there
// only while the file may stream now, with the stream label as its
// tooltip; pressing it starts a solo stream of the file.
CircleIconButton {
    id: button
    property var detail: null
    property var file: null
    property var episode: null
    // Whether the place shows a stream button at all (a row with a job, a
    // popover that plays, asks nothing).
    property bool wanted: true
    // Where the start sheet, the router and the messages are looked up: a
    // popover passes its card, which stays when the popover closes.
    property Item caller: button
    readonly property bool hasFile: file !== null && file !== undefined
    readonly property var stream: titleStream.hasValue ? titleStream.value : undefined
    readonly property bool canStream: stream !== undefined && stream.canStream

    visible: canStream
    size: 40
    icon: "bolt"
    tooltip: stream !== undefined ? stream.label : ""
    action: function() { StreamActions.startSolo(button.caller, button.detail, button.file, button.episode) }

    EntryWatch {
        id: titleStream
        entry: "titleStreamProvider"
        arg: button.hasFile ? StreamingRules.keyOf(button.file) : ""
        active: button.wanted && button.hasFile
    }
}
