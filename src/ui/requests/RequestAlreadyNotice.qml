import QtQuick
import Ombla

// "You've already asked for this", in the tone of the request's state,
// with the way to the user's list of requests.
RequestNoticeBox {
    id: notice
    property var request: null
    property var sheet: null
    readonly property var copy: request ? RequestRules.copy(request) : null
    icon: copy ? RequestRules.tone(copy.tone).icon : "schedule"
    tint: copy ? RequestRules.tone(copy.tone).color : "#FF54B9C5"
    title: copy ? "You've already asked for this · " + copy.title : ""
    line: copy && copy.detail !== undefined ? copy.detail : ""
    button: Component {
        SecondaryButton {
            objectName: "request-show-mine"
            compact: true
            label: "My Requests"
            action: function() { notice.sheet.leave("showMine") }
        }
    }
}
