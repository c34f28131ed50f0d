import QtQuick
import QtQuick.Controls
import Ombla

// Links two people: an introduction both answer, or a connection made at
// once after the admin confirms. Failures stay inside the dialog with both
// choices kept; it closes itself only after a link is made.
AdminDialog {
    id: d
    // The first person's id when opened from a person's section.
    property var first: undefined
    property var a: first
    property var b: undefined
    property bool busy: false
    property string error: ""
    readonly property var users: people.hasValue ? people.value : []
    readonly property bool ready: a !== undefined && b !== undefined && a !== b && !busy

    objectName: "link-people-dialog"
    heading: "Link two people"
    destroyOnClose: true
    bodyWidth: 400

    EntryWatch { id: people; entry: "adminUsersProvider" }
    ConfirmAction { id: confirm }

    function _go(mode) {
        if (a === undefined || b === undefined || a === b)
            return
        var first = a
        var second = b
        var nameA = AdminPeople.linkName(users, first)
        var nameB = AdminPeople.linkName(users, second)
        var run = function() {
            d.busy = true
            d.error = ""
            AdminPeopleActions.linkPeople(first, second, mode).then(function(result) {
                if (!d || !d.opened)
                    return
                if (result.ok) {
                    AdminPeopleActions.changed()
                    var snackText = mode === "connect" ? nameA + " and " + nameB + " are connected"
                                                       : "Introduced. They connect once both say yes."
                    d.linked(snackText)
                    d.close()
                } else {
                    d.busy = false
                    d.error = result.error
                }
            })
        }
        if (mode !== "connect") {
            run()
            return
        }
        confirm.ask("Connect now",
                    "They'll be connected without being asked. They'll both be told and can disconnect.",
                    "Connect " + nameA + " and " + nameB + " now?", true, function(yes) {
            if (yes && d.opened)
                run()
        })
    }
    // The sentence the opener shows once the link is made.
    signal linked(string text)

    Column {
        width: parent.width
        spacing: 12
        Text {
            width: parent.width
            text: "Introduce them and they connect once both say yes. Or connect them now, without asking."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Repeater {
            model: [{ key: "link-a", label: "Someone", side: "a" },
                    { key: "link-b", label: "And someone else", side: "b" }]
            delegate: Column {
                required property var modelData
                width: parent.width
                spacing: 4
                Text {
                    text: modelData.label
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
                ComboBox {
                    objectName: modelData.key
                    width: parent.width
                    model: d.users
                    displayText: currentIndex < 0 ? "" : AdminKit.userName(d.users[currentIndex].user)
                    delegate: ItemDelegate {
                        required property var modelData
                        required property int index
                        objectName: "link-option-" + modelData.user.id
                        width: ListView.view ? ListView.view.width : 200
                        text: AdminKit.userName(modelData.user)
                    }
                    currentIndex: {
                        var want = modelData.side === "a" ? d.a : d.b
                        for (var i = 0; i < d.users.length; ++i)
                            if (d.users[i].user.id === want)
                                return i
                        return -1
                    }
                    onActivated: function(index) {
                        var id = d.users[index].user.id
                        if (modelData.side === "a")
                            d.a = id
                        else
                            d.b = id
                    }
                }
            }
        }
        Text {
            objectName: "link-error"
            visible: d.error !== ""
            width: parent.width
            text: d.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFF5A5F"
            font.pixelSize: 14
        }
    }
    actions: [
        Button {
            objectName: "link-connect-now"
            flat: true
            enabled: d.ready
            text: "Connect now"
            onClicked: d._go("connect")
        },
        PrimaryButton {
            objectName: "link-introduce"
            compact: true
            label: "Introduce"
            action: d.ready ? function() { d._go("introduce") } : null
        }
    ]
}
