import QtQuick
import QtQuick.Controls
import Ombla

// One account as an admin sees and changes it: role, label, city, request
// rights, devices, connections and invite policy, reactions, password,
// ownership and the account itself. What is offered to whom is one rule of
// the acting user's rights, the person's role and whether it is their own.
Item {
    id: detail
    property var userId: 0
    // Where the snack bar shows: the page that opened the dialog, outside
    // the overlay that holds the dialog.
    property Item host: null
    // Asked to close: the close button, or after the person was deleted.
    signal closeWanted()
    // The person's section asks to link them with someone.
    signal linkWanted(var first)

    EntryWatch { id: users; entry: "adminUsersProvider" }
    EntryWatch { id: devices; entry: "adminDevicesProvider" }
    EntryWatch { id: perms; entry: "permissionsProvider" }
    EntryWatch { id: auth; entry: "authProvider" }
    EntryWatch { id: social; entry: "socialProvider" }
    ConfirmAction { id: confirm }
    // The outcome of every change made here and in the sections below.
    AdminSnackHost {
        onMessage: function(text) {
            if (detail.host)
                AdminPeopleActions.say(detail.host, text)
        }
    }

    readonly property var person: users.hasValue ? AdminPeople.person(users.value, userId) : undefined
    readonly property string name: person !== undefined ? AdminKit.userName(person.user) : ""
    readonly property bool isSelf: auth.hasValue && auth.value.user !== undefined
                                   && auth.value.user.id === userId
    readonly property var rights: person !== undefined && perms.hasValue
                                  ? AdminPeople.detailRights(perms.value, person.role, isSelf,
                                                             social.hasValue && social.value === true)
                                  : ({})
    readonly property var allDevices: devices.hasValue ? devices.value : []
    readonly property var signedIn: AdminPeople.devices(allDevices, userId, false)
    readonly property var removedDevices: AdminPeople.devices(allDevices, userId, true)

    // The two fields take the person's values once, so what the admin types
    // survives every read of the list.
    property bool filled: false
    onPersonChanged: {
        if (person === undefined || filled)
            return
        labelField.text = person.label !== undefined ? person.label : ""
        cityField.text = person.city !== undefined ? person.city : ""
        filled = true
    }

    function _signOut(device) {
        var id = device.id
        var deviceName = device.name
        confirm.ask("Sign out", "It will need to sign in again to keep watching.",
                    "Sign out " + deviceName + "?", true, function(yes) {
            if (yes && detail.visible)
                AdminPeopleActions.signOutDevice(detail, id, deviceName)
        })
    }
    function _resetPassword() {
        var id = userId
        if (isSelf) {
            var change = changePassword.createObject(detail)
            change.answered.connect(function(done) {
                if (done && detail.visible)
                    AdminPeopleActions.say(detail, "Password changed. Your other devices were signed out.")
                AdminPeopleActions.invalidate("resets")
                change.destroy()
            })
            change.open()
            return
        }
        var ask = newPassword.createObject(detail)
        ask.askPassword(detail, function(password) {
            if (password === undefined || !detail.visible)
                return
            AdminPeopleActions.resetPassword(detail, id, password, detail.name, false)
        })
    }
    function _makeOwner() {
        var id = userId
        var who = name
        confirm.ask("Make owner", "You'll become an admin. Only the new owner can undo this.",
                    "Make " + who + " the owner?", true, function(yes) {
            if (yes && detail.visible)
                AdminPeopleActions.makeOwner(detail, id, who)
        })
    }
    function _delete() {
        var id = userId
        var who = name
        confirm.ask("Delete", "Their account, devices and history go away. This can’t be undone.",
                    "Delete " + who + "?", true, function(yes) {
            if (!yes || !detail.visible)
                return
            AdminPeopleActions.deleteUser(detail, id, who).then(function(ok) {
                if (ok && detail)
                    detail.closeWanted()
            })
        })
    }

    BusyIndicator {
        objectName: "person-detail-loading"
        visible: detail.person === undefined
        running: visible
        anchors.centerIn: parent
    }

    component DetailRow: Item {
        id: row
        property string label: ""
        default property alias content: holder.data
        width: parent ? parent.width : 0
        height: Math.max(caption.implicitHeight, holder.childrenRect.height)
        Text {
            id: caption
            width: 100
            text: row.label
            textFormat: Text.PlainText
            color: "#FF857B77"
            font.pixelSize: 13
            topPadding: 6
        }
        Item {
            id: holder
            x: 112
            width: row.width - 112
            height: childrenRect.height
        }
    }
    component SaveField: Row {
        id: field
        property alias text: input.text
        property alias hint: input.placeholderText
        property int maxLength: 32767
        property string key: ""
        signal saved()
        width: parent ? parent.width : 0
        spacing: 8
        TextField {
            id: input
            objectName: field.key
            width: field.width - save.width - field.spacing
            maximumLength: field.maxLength
            selectByMouse: true
            onAccepted: field.saved()
        }
        AdminTextButton {
            id: save
            objectName: field.key !== "" ? field.key + "-save" : ""
            anchors.verticalCenter: parent.verticalCenter
            label: "Save"
            onClicked: field.saved()
        }
    }
    component Toggle: Row {
        id: toggle
        property string label: ""
        property bool value: false
        property string key: ""
        signal flipped(bool next)
        spacing: 8
        Switch {
            objectName: toggle.key
            checked: toggle.value
            anchors.verticalCenter: parent.verticalCenter
            // The switch shows the server's value until the list is read again.
            onToggled: {
                var next = checked
                checked = Qt.binding(function() { return toggle.value })
                toggle.flipped(next)
            }
        }
        Text {
            text: toggle.label
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 14
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    Flickable {
        anchors.fill: parent
        visible: detail.person !== undefined
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            width: parent.width
            spacing: 16

            Item {
                width: parent.width
                height: Math.max(avatar.height, heading.implicitHeight)
                UserAvatar {
                    id: avatar
                    size: 48
                    name: detail.name
                    avatar: detail.person !== undefined && detail.person.user.avatar !== undefined
                            ? detail.person.user.avatar : ""
                }
                Column {
                    id: heading
                    anchors.left: avatar.right
                    anchors.leftMargin: 14
                    anchors.right: closeButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: avatar.verticalCenter
                    spacing: 2
                    NameWithLabel {
                        objectName: "person-detail-name"
                        width: parent.width
                        user: detail.person !== undefined ? detail.person.user : undefined
                        fontSize: 20
                        fontWeight: 800
                    }
                    Text {
                        objectName: "person-detail-handle"
                        width: parent.width
                        text: detail.person === undefined ? ""
                              : "@" + detail.person.user.username
                                + (detail.person.email !== undefined ? " · " + detail.person.email : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "#FFB8AFAA"
                        font.pixelSize: 13
                    }
                }
                KitIconButton {
                    id: closeButton
                    objectName: "person-detail-close"
                    anchors.right: parent.right
                    anchors.verticalCenter: avatar.verticalCenter
                    icon: "close"
                    tooltip: "Close"
                    size: 36
                    action: function() { detail.closeWanted() }
                }
            }

            DetailRow {
                label: "Role"
                Column {
                    width: parent.width
                    spacing: 6
                    Flow {
                        objectName: "person-role-chips"
                        visible: detail.rights.roleChips !== undefined && detail.rights.roleChips.length > 0
                        width: parent.width
                        spacing: 8
                        Repeater {
                            model: detail.rights.roleChips || []
                            AdminChoiceChip {
                                required property var modelData
                                objectName: "set-role-" + modelData.role
                                label: modelData.label
                                selected: detail.person !== undefined && modelData.role === detail.person.role
                                onChosen: AdminPeopleActions.setRole(detail, detail.userId, modelData.role,
                                                                     detail.name)
                            }
                        }
                    }
                    RoleChip {
                        visible: !(detail.rights.roleChips !== undefined && detail.rights.roleChips.length > 0)
                        role: detail.person !== undefined ? detail.person.role : "member"
                    }
                    Text {
                        objectName: "person-role-note"
                        visible: detail.rights.note !== undefined && detail.rights.note !== ""
                        width: parent.width
                        text: detail.rights.note || ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FF857B77"
                        font.pixelSize: 12
                    }
                }
            }
            DetailRow {
                label: "Label"
                visible: detail.rights.label === true
                SaveField {
                    id: labelField
                    key: "label-field"
                    hint: "e.g. Chief Popcorn Officer"
                    maxLength: 24
                    onSaved: AdminPeopleActions.saveLabel(detail, detail.userId, labelField.text, detail.isSelf)
                }
            }
            DetailRow {
                label: "City"
                visible: detail.rights.city === true
                SaveField {
                    id: cityField
                    key: "city-field"
                    hint: "For their weather"
                    onSaved: AdminPeopleActions.saveCity(detail, detail.userId, cityField.text)
                }
            }
            DetailRow {
                label: "Requests"
                visible: detail.rights.requests === true
                Column {
                    spacing: 4
                    Toggle {
                        key: "can-request"
                        label: "Can request titles"
                        value: detail.person !== undefined && AdminPeople.canRequest(detail.person)
                        onFlipped: function(next) {
                            AdminPeopleActions.setRequestSetting(detail, detail.userId, "can_request", next)
                        }
                    }
                    Toggle {
                        key: "auto-approve"
                        label: "Requests are approved automatically"
                        value: detail.person !== undefined && AdminPeople.autoApprove(detail.person)
                        onFlipped: function(next) {
                            AdminPeopleActions.setRequestSetting(detail, detail.userId, "auto_approve", next)
                        }
                    }
                }
            }
            DetailRow {
                label: "Devices"
                Column {
                    width: parent.width
                    spacing: 4
                    Text {
                        objectName: "no-devices-signed-in"
                        visible: detail.signedIn.length === 0
                        text: "No devices signed in."
                        textFormat: Text.PlainText
                        color: "#FFB8AFAA"
                        font.pixelSize: 14
                    }
                    Repeater {
                        model: detail.signedIn
                        delegate: Item {
                            id: deviceRow
                            required property var modelData
                            width: parent.width
                            height: Math.max(line.implicitHeight, signOut.implicitHeight)
                            Text {
                                id: line
                                objectName: "device-line-" + deviceRow.modelData.id
                                anchors.left: parent.left
                                anchors.right: signOut.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                text: AdminPeople.deviceLine(deviceRow.modelData)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "white"
                                font.pixelSize: 14
                            }
                            AdminTextButton {
                                id: signOut
                                objectName: "sign-out-device-" + deviceRow.modelData.id
                                visible: detail.rights.signOut === true
                                width: visible ? implicitWidth : 0
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                label: "Sign out"
                                onClicked: detail._signOut(deviceRow.modelData)
                            }
                        }
                    }
                }
            }
            DetailRow {
                label: "Connections"
                visible: detail.rights.connections === true
                Loader {
                    width: parent.width
                    active: detail.rights.connections === true && detail.person !== undefined
                    sourceComponent: PersonConnectionsSection {
                        width: parent ? parent.width : 0
                        person: detail.person.user
                        onLinkWanted: function(first) { detail.linkWanted(first) }
                    }
                }
            }
            DetailRow {
                label: "Invites"
                visible: detail.rights.invitePolicy === true
                InvitePolicyRow {
                    width: parent.width
                    policy: detail.person !== undefined ? AdminPeople.invitePolicy(detail.person) : undefined
                    onChanged: function(policy) {
                        AdminPeopleActions.setInvitePolicy(detail, detail.userId, policy)
                    }
                }
            }
            DetailRow {
                label: "Reactions"
                PersonReactionsRow {
                    width: parent.width
                    user: ({ id: detail.userId, name: detail.name })
                }
            }
            DetailRow {
                label: "Removed"
                visible: detail.rights.removed === true && detail.removedDevices.length > 0
                Column {
                    width: parent.width
                    Repeater {
                        model: detail.removedDevices
                        delegate: Item {
                            id: removedRow
                            required property var modelData
                            width: parent.width
                            height: purge.implicitHeight
                            Text {
                                anchors.left: parent.left
                                anchors.right: purge.left
                                anchors.verticalCenter: parent.verticalCenter
                                text: removedRow.modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "#FF857B77"
                                font.pixelSize: 14
                            }
                            AdminTextButton {
                                id: purge
                                objectName: "purge-device-" + removedRow.modelData.id
                                anchors.right: parent.right
                                label: "Delete"
                                onClicked: AdminPeopleActions.purgeDevice(detail, removedRow.modelData.id,
                                                                          removedRow.modelData.name)
                            }
                        }
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 10
                SecondaryButton {
                    objectName: "reset-password"
                    visible: detail.rights.resetPassword === true
                    compact: true
                    icon: "vpn_key"
                    label: detail.rights.resetLabel || ""
                    action: function() { detail._resetPassword() }
                }
                SecondaryButton {
                    objectName: "make-owner"
                    visible: detail.rights.makeOwner === true
                    compact: true
                    icon: "emoji_events"
                    label: "Make owner"
                    action: function() { detail._makeOwner() }
                }
                AdminTextButton {
                    objectName: "delete-person"
                    visible: detail.rights.remove === true
                    icon: "delete"
                    tint: "#FFFF5A5F"
                    label: "Delete"
                    onClicked: detail._delete()
                }
            }
        }
    }

    Component {
        id: newPassword
        NewPasswordDialog {}
    }
    Component {
        id: changePassword
        AccountDialog { kind: "password" }
    }
}
