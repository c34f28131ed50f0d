import QtQuick
import Ombla

// Calls the callback each time a movie date starts: the together state's
// counter of started dates rises whenever one becomes the current session.
PassThroughHost {
    id: host
    property var callback: null
    property real seenStarts: -1
    readonly property real startedDates: together.hasValue ? together.value.dateStartedSeq : 0

    EntryWatch { id: together; entry: "togetherProvider" }
    onStartedDatesChanged: {
        // The first value is where this run begins, not a date that started.
        if (seenStarts >= 0 && startedDates > seenStarts && typeof callback === "function")
            callback()
        seenStarts = startedDates
    }
    Component.onCompleted: seenStarts = startedDates
}
