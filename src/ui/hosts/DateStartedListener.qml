import QtQuick
import Ombla

// Around the app: each time a movie date has put the user into its session
// (the session state's count of such hand-overs rises), the callback opens
// the lobby. Watching the session state from the first frame also makes
// its holder listen to the live channel before the channel starts.
PassThroughHost {
    id: host
    // Called each time a movie date starts.
    property var callback: null

    EntryWatch { id: together; entry: "togetherProvider" }
    readonly property int seq: together.hasValue ? together.value.dateStartedSeq : 0
    property int _last: 0

    onSeqChanged: {
        var rose = seq > _last
        _last = seq
        if (rose && typeof callback === "function")
            callback()
    }
    Component.onCompleted: _last = seq
}
