import QtQuick
import QtQuick.Controls
import Ombla

// "Waiting for you": people who asked to join and people who asked for a
// password reset. It takes no space while both lists are empty, not yet
// arrived or failed without an earlier list.
Item {
    id: root
    readonly property var access: accessWatch.hasValue ? accessWatch.value : []
    readonly property var resets: resetsWatch.hasValue ? resetsWatch.value : []
    visible: access.length + resets.length > 0
    implicitHeight: visible ? card.implicitHeight : 0

    EntryWatch { id: accessWatch; entry: "adminAccessRequestsProvider" }
    EntryWatch { id: resetsWatch; entry: "adminPasswordResetsProvider" }
    ConfirmAction { id: confirm }
    EntryWatch { id: perms; entry: "permissionsProvider" }

    function _approve(request) {
        var id = request.id
        var name = request.name
        var d = approveDialog.createObject(root, { request: request })
        d.ask(function(role) {
            if (role === undefined || !root.visible)
                return
            AdminPeopleActions.approveAccess(root, id, role, name)
        })
    }
    function _deny(request) {
        var id = request.id
        var name = request.name
        confirm.ask("Deny", "They won't get an account. They can ask again later.", "Deny " + name + "?",
                    true, function(yes) {
            if (yes && root.visible)
                AdminPeopleActions.denyAccess(root, id, name)
        })
    }
    function _reset(request) {
        var userId = request.userId
        var name = AdminPeople.resetName(request)
        var ask = newPassword.createObject(root)
        ask.askPassword(root, function(password) {
            if (password === undefined || !root.visible)
                return
            AdminPeopleActions.resetPassword(root, userId, password, name, true)
        })
    }

    AdminCard {
        id: card
        objectName: "account-requests"
        width: root.width
        title: "Waiting for you"
        Column {
            spacing: 14
            Repeater {
                model: root.access
                delegate: AdminRequestRow {
                    required property var modelData
                    objectName: "access-request-" + modelData.id
                    width: parent.width
                    name: modelData.name
                    title: modelData.name + " asked to join"
                    subtitle: AdminPeople.accessSubtitle(modelData)
                    message: modelData.message !== undefined ? modelData.message : ""
                    AdminTextButton {
                        objectName: "deny-access-" + modelData.id
                        label: "Deny"
                        tint: "#FFB8AFAA"
                        onClicked: root._deny(modelData)
                    }
                    PrimaryButton {
                        objectName: "approve-access-" + modelData.id
                        compact: true
                        label: "Approve"
                        action: function() { root._approve(modelData) }
                    }
                }
            }
            Repeater {
                model: root.resets
                delegate: AdminRequestRow {
                    required property var modelData
                    objectName: "reset-request-" + modelData.id
                    width: parent.width
                    name: AdminPeople.resetName(modelData)
                    avatar: modelData.avatar !== undefined ? modelData.avatar : ""
                    title: AdminPeople.resetName(modelData) + " asked for a password reset"
                    subtitle: AdminPeople.resetSubtitle(modelData)
                    AdminTextButton {
                        objectName: "dismiss-reset-" + modelData.id
                        label: "Dismiss"
                        tint: "#FFB8AFAA"
                        onClicked: AdminPeopleActions.dismissReset(root, modelData.id)
                    }
                    PrimaryButton {
                        objectName: "reset-for-" + modelData.id
                        compact: true
                        label: "Reset password"
                        action: function() { root._reset(modelData) }
                    }
                }
            }
        }
    }

    Component {
        id: newPassword
        NewPasswordDialog {}
    }
    Component {
        id: approveDialog
        AdminDialog {
            id: d
            property var request: null
            property string role: "member"
            objectName: "approve-access-dialog"
            heading: d.request ? "Approve " + d.request.name + "?" : ""
            destroyOnClose: true
            bodyWidth: 400
            Column {
                width: parent.width
                spacing: 12
                Text {
                    width: parent.width
                    text: d.request ? "They sign in as @" + d.request.username + " with the password they chose." : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: AdminPeople.offeredRoles(perms.hasValue && perms.value.owner)
                        AdminChoiceChip {
                            required property var modelData
                            objectName: "approve-role-" + modelData.role
                            label: modelData.label
                            selected: d.role === modelData.role
                            onChosen: d.role = modelData.role
                        }
                    }
                }
            }
            actions: [
                Button {
                    objectName: "cancel-approve"
                    flat: true
                    text: "Cancel"
                    onClicked: d.close()
                },
                PrimaryButton {
                    objectName: "confirm-approve"
                    compact: true
                    label: "Approve"
                    action: function() { d.finish(d.role) }
                }
            ]
        }
    }
}
