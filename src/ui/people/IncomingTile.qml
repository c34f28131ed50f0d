import QtQuick
import Ombla

// A request waiting for the user's answer.
PersonRow {
    id: row
    property var request: null
    property PeopleController controller: null
    readonly property string key: "request-" + request.id
    readonly property bool busy: controller !== null && controller.busyKeys.indexOf(key) >= 0

    objectName: key
    name: request.user.name
    avatar: request.user.avatar !== undefined ? request.user.avatar : ""
    subtitle: PeopleRules.incomingSubtitle(request)
    trailing: Component {
        Row {
            spacing: 8
            AccentButton {
                objectName: "request-accept-" + row.request.id
                compact: true
                label: row.request.isPartner ? "Yes, partners" : "Accept"
                action: row.busy ? null : function() { row.controller.answer(row.request.id, true) }
            }
            SecondaryButton {
                objectName: "request-decline-" + row.request.id
                compact: true
                label: "Not now"
                action: row.busy ? null : function() { row.controller.answer(row.request.id, false) }
            }
        }
    }
}
