import QtQuick
import Ombla

// An invitation to a circle, answered with Join or Not now.
PersonRow {
    id: row
    property var circle: null
    property PeopleController controller: null
    readonly property string key: "circle-invite-" + circle.id
    readonly property bool busy: controller !== null && controller.busyKeys.indexOf(key) >= 0

    objectName: key
    name: circle.label
    avatar: circle.invitedBy !== undefined && circle.invitedBy.avatar !== undefined
            ? circle.invitedBy.avatar : ""
    avatarName: circle.invitedBy !== undefined ? circle.invitedBy.name : "Someone"
    subtitle: PeopleRules.circleInviteSubtitle(circle)
    trailing: Component {
        Row {
            spacing: 8
            AccentButton {
                objectName: "circle-join-" + row.circle.id
                compact: true
                label: "Join"
                action: row.busy ? null : function() { row.controller.answerCircle(row.circle, true) }
            }
            SecondaryButton {
                objectName: "circle-decline-" + row.circle.id
                compact: true
                label: "Not now"
                action: row.busy ? null : function() { row.controller.answerCircle(row.circle, false) }
            }
        }
    }
}
