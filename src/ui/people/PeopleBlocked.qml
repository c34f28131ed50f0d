import QtQuick
import QtQuick.Controls
import Ombla

// The blocked people, folded away until asked for.
Column {
    id: root
    property var blocked: []
    property PeopleController controller: null
    property bool expanded: false

    width: parent ? parent.width : 600
    PeopleSectionTitle {
        width: parent.width
        title: "Blocked (" + root.blocked.length + ")"
        trailing: Component {
            Button {
                objectName: "blocked-toggle"
                flat: true
                text: root.expanded ? "Hide" : "Show"
                onClicked: root.expanded = !root.expanded
            }
        }
    }
    PeopleCard {
        visible: root.expanded
        width: parent.width
        Repeater {
            model: root.expanded ? root.blocked : []
            PersonRow {
                id: blockedRow
                required property var modelData
                required property int index
                objectName: "blocked-" + modelData.user.id
                width: parent.width
                divider: index < root.blocked.length - 1
                name: modelData.user.name
                avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                subtitle: "@" + modelData.username
                trailing: Component {
                    Button {
                        objectName: "unblock-" + blockedRow.modelData.user.id
                        flat: true
                        text: "Unblock"
                        onClicked: root.controller.unblock(blockedRow.modelData.user.id)
                    }
                }
            }
        }
    }
}
