import QtQuick
import QtQuick.Controls
import Ombla

// "Who is going": each member with their standing, picks and space, and
// for an editor the change of an accepted member's space.
Column {
    id: people
    property var trip: null
    property Item context: people
    readonly property var rows: trip ? TripScreens.memberRows(trip) : []
    readonly property bool mayChange: trip ? trip.me.canEdit && trip.meter.known : false

    Repeater {
        model: people.trip ? people.trip.members : []
        delegate: Item {
            required property var modelData
            required property int index
            readonly property var row: people.rows[index] || ({ line: "", colourIndex: -1 })
            readonly property string name: TripScreens.shownName(modelData.user)
            objectName: "trip-member-" + modelData.user.id
            width: people.width
            height: 40 + 10
            UserAvatar {
                id: avatar
                size: 30
                y: 10
                name: parent.name
                avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
            }
            Column {
                anchors.left: avatar.right
                anchors.leftMargin: 10
                anchors.right: tail.left
                anchors.rightMargin: 8
                y: 6
                Label {
                    width: parent.width
                    text: parent.parent.name + (people.trip && modelData.user.id === people.trip.organizer.id ? " · organizer" : "")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.weight: 600
                }
                Label {
                    objectName: "member-line"
                    text: parent.parent.row.line
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
            }
            Row {
                id: tail
                anchors.right: parent.right
                anchors.verticalCenter: avatar.verticalCenter
                spacing: 6
                Rectangle {
                    objectName: "member-dot"
                    visible: parent.parent.row.colourIndex >= 0
                    width: 8; height: 8; radius: 4
                    color: TripViews.shareColour(Math.max(0, parent.parent.row.colourIndex))
                    anchors.verticalCenter: parent.verticalCenter
                }
                KitIconButton {
                    objectName: "change-space-" + modelData.user.id
                    visible: people.mayChange && modelData.status === "accepted"
                    icon: "tune"
                    size: 26
                    tooltip: "Change " + parent.parent.name + "'s space"
                    action: function() {
                        quotaDialog.createObject(people, { trip: people.trip, member: modelData, context: people.context }).open()
                    }
                }
            }
        }
    }
    Component { id: quotaDialog; EditQuotaDialog {} }
}
