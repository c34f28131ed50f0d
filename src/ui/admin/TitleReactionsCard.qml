import QtQuick
import Ombla

// Who left how many timed reactions on one title, with "Clear" per person
// and "Clear all". Takes no space while there is nothing to show.
Item {
    id: root
    property var titleId: 0
    readonly property var counts: watch.hasValue ? watch.value : undefined
    readonly property bool shown: counts !== undefined && counts.total > 0

    visible: shown
    implicitHeight: shown ? card.implicitHeight : 0

    EntryWatch {
        id: watch
        entry: "adminReactionCountsProvider"
        arg: AdminPeople.countsKey(root.titleId, undefined)
    }
    ConfirmAction { id: confirm }

    function _clear(count, title, userId) {
        var titleId = root.titleId
        confirm.ask("Clear", AdminPeople.clearMessage(count), title, true, function(yes) {
            if (yes && root.visible)
                AdminPeopleActions.clearReactions(root, titleId, userId)
        })
    }

    AdminCard {
        id: card
        objectName: "title-reactions"
        width: root.width
        title: "Reactions"
        trailing: Component {
            AdminTextButton {
                objectName: "admin-clear-title-reactions"
                label: "Clear all"
                tint: "#FFFF5A5F"
                onClicked: root._clear(root.counts.total, "Clear every reaction on this title?",
                                       undefined)
            }
        }
        Column {
            spacing: 6
            Repeater {
                model: root.counts !== undefined ? root.counts.items : []
                delegate: Item {
                    id: item
                    required property var modelData
                    readonly property string name: modelData.user.name
                    objectName: "title-reactions-" + modelData.user.id
                    width: parent.width
                    height: 40
                    UserAvatar {
                        id: avatar
                        anchors.verticalCenter: parent.verticalCenter
                        size: 32
                        name: item.name
                        avatar: item.modelData.user.avatar !== undefined ? item.modelData.user.avatar : ""
                    }
                    Column {
                        anchors.left: avatar.right
                        anchors.leftMargin: 12
                        anchors.right: clearOne.left
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            width: parent.width
                            text: item.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 14
                            font.weight: 600
                        }
                        Text {
                            objectName: "title-reactions-count"
                            width: parent.width
                            text: AdminPeople.reactionCount(item.modelData.count)
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 12
                        }
                    }
                    AdminTextButton {
                        id: clearOne
                        objectName: "admin-clear-reactions-" + item.modelData.user.id
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        label: "Clear"
                        onClicked: root._clear(item.modelData.count,
                                               "Clear " + item.name + "'s reactions here?",
                                               item.modelData.user.id)
                    }
                }
            }
        }
    }
}
