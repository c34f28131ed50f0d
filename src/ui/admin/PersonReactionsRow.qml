import QtQuick
import Ombla

// How many timed reactions a person has left on every title, and "Clear"
// to delete them all for everyone.
Item {
    id: row
    // The person: {id, name}, the name "Someone" when empty.
    property var user: ({ id: 0, name: "" })
    readonly property string name: user.name !== "" ? user.name : "Someone"
    readonly property var counts: watch.hasValue ? watch.value : undefined

    implicitHeight: Math.max(text.implicitHeight, clear.implicitHeight)

    EntryWatch {
        id: watch
        entry: "adminReactionCountsProvider"
        arg: AdminPeople.countsKey(undefined, row.user.id)
    }
    ConfirmAction { id: confirm }

    function _clear() {
        var total = counts.total
        var id = row.user.id
        confirm.ask("Clear", AdminPeople.clearMessage(total), "Clear " + row.name + "'s reactions?",
                    true, function(yes) {
            if (yes && row.visible)
                AdminPeopleActions.clearReactions(row, undefined, id)
        })
    }

    Text {
        id: text
        objectName: "person-reactions-text"
        anchors.left: parent.left
        anchors.right: clear.left
        anchors.verticalCenter: parent.verticalCenter
        text: AdminPeople.reactionsText(row.counts)
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#FFB8AFAA"
        font.pixelSize: 14
    }
    AdminTextButton {
        id: clear
        objectName: "admin-clear-person-reactions"
        visible: row.counts !== undefined && row.counts.total > 0
        width: visible ? implicitWidth : 0
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        label: "Clear"
        tint: "#FFFF5A5F"
        onClicked: row._clear()
    }
}
