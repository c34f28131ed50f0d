import QtQuick
import QtQuick.Controls
import Ombla

// A request the user sent, which they may take back.
PersonRow {
    id: row
    property var request: null
    property PeopleController controller: null

    objectName: "sent-" + request.id
    name: request.user.name
    avatar: request.user.avatar !== undefined ? request.user.avatar : ""
    subtitle: PeopleRules.outgoingSubtitle(request)
    trailing: Component {
        Button {
            objectName: "sent-cancel-" + row.request.id
            flat: true
            text: "Cancel"
            onClicked: row.controller.cancelSent(row.request.id)
        }
    }
}
