import QtQuick
import QtQuick.Controls
import Ombla

// The user's circles and circle invitations, each circle with the menu its
// role allows, and "New circle".
Popup {
    id: dialog
    property var page: null

    EntryWatch { id: circlesWatch; entry: "circlesProvider" }
    EntryWatch { id: invitesWatch; entry: "circleInvitesProvider" }
    // Held while the manager lives: the editor and the members dialog offer
    // the connections, which are only kept loaded while someone watches.
    EntryWatch { id: connectionsWatch; entry: "connectionsProvider" }
    readonly property var list: CircleLook.circles(circlesWatch.value)

    CirclesController { id: circlesController; page: dialog.page }
    PeopleController { id: inviteAnswers; page: dialog.page; shownKeys: dialog.inviteKeys }
    readonly property var inviteKeys: PeopleRules.shownKeys(undefined, invitesWatch.hasValue ? invitesWatch.value : [])

    function run(value, circle) {
        if (value === "people") {
            members.show(circle.id)
        } else if (value === "rename") {
            editor.edit(circle)
        } else if (value === "leave" || value === "delete") {
            var q = circlesController.question(value, circle)
            confirm.ask(q.title, q.message, q.confirm, function(yes) {
                if (!yes)
                    return
                // Only while the row is still there.
                if (circlesController.circleById(dialog.list, circle.id) === undefined)
                    return
                if (value === "leave")
                    circlesController.leave(circle)
                else
                    circlesController.remove(circle)
            })
        }
    }

    objectName: "circles-manager"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(560, parent ? parent.width - 40 : 560)
    height: Math.min(680, parent ? parent.height - 40 : 680)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    contentItem: Flickable {
        contentHeight: body.implicitHeight
        clip: true
        Column {
            id: body
            width: dialog.availableWidth
            spacing: 10
            Item {
                width: parent.width
                height: 36
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Circles"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 22
                    font.weight: 800
                }
                KitIconButton {
                    objectName: "circles-close"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "close"
                    tooltip: "Close"
                    action: function() { dialog.close() }
                }
            }
            Text {
                width: parent.width
                text: "Groups of people you watch with, like \"Family\" or \"Us two\". Home, Our List and Watch together follow the one you pick."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Text {
                objectName: "circles-failed"
                visible: circlesWatch.error !== "" && !circlesWatch.loading && dialog.list.length === 0
                text: "Couldn't load your circles."
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Repeater {
                model: invitesWatch.hasValue ? invitesWatch.value : []
                CircleInviteTile {
                    required property var modelData
                    width: body.width
                    circle: modelData
                    controller: inviteAnswers
                }
            }
            Repeater {
                model: dialog.list
                CircleTile {
                    required property var modelData
                    width: body.width
                    circle: modelData
                    controller: circlesController
                    menuHandler: dialog.run
                }
            }
            SecondaryButton {
                objectName: "circle-new"
                compact: true
                icon: "add"
                label: "New circle"
                action: function() { editor.edit(null) }
            }
        }
    }

    CircleConfirm { id: confirm }
    CircleEditor { id: editor; controller: circlesController; people: connectionsWatch.value }
    CircleMembers { id: members; controller: circlesController; circles: dialog.list; people: connectionsWatch.value }
}
