import QtQuick
import QtQuick.Controls
import Ombla

// Makes a one-time invite with the role the new person gets, then shares
// it: the QR code of its link, the code, the link copied, or a share
// picture. It moves to the share view once, after the invite is made, and
// goes away when closed; an invite made stays valid on the server.
Popup {
    id: dialog
    // Where the outcome's snack bar shows: an item of the screen that opened it.
    property Item host: null
    property string role: "member"
    property bool shareHost: false
    property bool busy: false
    property var invite: undefined
    readonly property bool shareView: invite !== undefined

    objectName: "invite-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(460, parent ? parent.width - 48 : 460)
    modal: true
    focus: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: Qt.callLater(function() { if (dialog) dialog.destroy() })

    EntryWatch { id: perms; entry: "permissionsProvider" }

    function _create() {
        if (busy)
            return
        busy = true
        AdminPeopleActions.createInvite(host, role, nameField.text, shareHost).then(function(made) {
            if (!dialog || !dialog.opened)
                return
            dialog.busy = false
            if (made !== undefined)
                dialog.invite = made
        })
    }
    function _shareCard() {
        ShareCards.show(host, shareCard, "ombla-invite.png", "Share this invite")
    }

    Component {
        id: shareCard
        InviteShareCard {
            readonly property var face: ShareCards.inviteShare(AdminPeople.linkOrCode(dialog.invite),
                                                               dialog.invite.code, dialog.shareHost)
            link: face.link
            code: face.code
            inviter: face.inviter
            server: face.server
        }
    }

    contentItem: Column {
        spacing: 14

        // ---- the create view --------------------------------------------
        Column {
            visible: !dialog.shareView
            width: parent.width
            spacing: 14
            Text {
                width: parent.width
                text: "Invite someone"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.weight: 800
            }
            Text {
                width: parent.width
                text: "They'll get a code to join from the app. No passwords to share."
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
                        objectName: "invite-role-" + modelData.role
                        label: modelData.label
                        selected: dialog.role === modelData.role
                        onChosen: dialog.role = modelData.role
                    }
                }
            }
            Text {
                objectName: "invite-role-explained"
                width: parent.width
                text: AdminPeople.roleExplanation(dialog.role)
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FF857B77"
                font.pixelSize: 12
            }
            TextField {
                id: nameField
                objectName: "invite-name"
                width: parent.width
                placeholderText: "Their name (optional)"
            }
            CheckBox {
                id: shareHostBox
                objectName: "invite-share-host"
                width: parent.width
                // The style puts the box at the leading side only for a
                // check box with a text; the content shows it and its line.
                text: "Show my first name on the link"
                checked: dialog.shareHost
                onToggled: dialog.shareHost = checked
                contentItem: Column {
                    leftPadding: shareHostBox.indicator.width + 8
                    Text {
                        text: shareHostBox.text
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                    Text {
                        width: shareHostBox.width - shareHostBox.indicator.width - 8
                        text: "Its preview says who it's from and the server's name."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FFB8AFAA"
                        font.pixelSize: 12
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                Button {
                    objectName: "invite-cancel"
                    flat: true
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                PrimaryButton {
                    objectName: "create-invite"
                    compact: true
                    label: dialog.busy ? "Creating…" : "Create invite"
                    action: dialog.busy ? null : function() { dialog._create() }
                }
            }
        }

        // ---- the share view ---------------------------------------------
        Column {
            visible: dialog.shareView
            width: parent.width
            spacing: 14
            Text {
                width: parent.width
                text: "Share this invite"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.weight: 800
            }
            Rectangle {
                objectName: "invite-qr"
                visible: dialog.shareView && dialog.invite.url !== undefined
                anchors.horizontalCenter: parent.horizontalCenter
                width: 200
                height: 200
                color: "white"
                Image {
                    x: 10
                    y: 10
                    width: 180
                    height: 180
                    sourceSize: Qt.size(360, 360)
                    smooth: false
                    cache: false
                    source: parent.visible ? ShareCards.qrSource(dialog.invite.url, "black", "white") : ""
                }
            }
            TextEdit {
                objectName: "invite-code"
                anchors.horizontalCenter: parent.horizontalCenter
                readOnly: true
                selectByMouse: true
                text: dialog.shareView ? dialog.invite.code : ""
                textFormat: TextEdit.PlainText
                color: "white"
                font.pixelSize: 30
                font.weight: 800
                font.letterSpacing: 3
            }
            Text {
                objectName: "invite-terms"
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.shareView ? AdminPeople.shareTerms(dialog.invite) : ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8
                SecondaryButton {
                    objectName: "copy-invite"
                    compact: true
                    icon: "content_copy"
                    label: "Copy link"
                    action: function() { AdminPeopleActions.copyInvite(dialog.host, AdminPeople.linkOrCode(dialog.invite)) }
                }
                SecondaryButton {
                    objectName: "invite-share-card"
                    compact: true
                    icon: "image"
                    label: "Share card"
                    action: function() { dialog._shareCard() }
                }
                PrimaryButton {
                    objectName: "invite-done"
                    compact: true
                    label: "Done"
                    action: function() { dialog.close() }
                }
            }
        }
    }
}
