import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombla

// The invite dialog of the administration: one invite for one person with a
// role, then its code and the link to pass on.
Popup {
    id: dialog
    modal: true
    focus: true
    width: 440
    padding: 28
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    onOpened: maker.reset()

    background: Rectangle {
        radius: 16
        color: Theme.data.dialog
        border.color: "#1FFFFFFF"
    }

    InviteMaker { id: maker }

    contentItem: Column {
        spacing: 16
        Label {
            text: "Invite someone"
            color: "white"
            font.pixelSize: 22
            font.weight: Font.Bold
        }
        Column {
            width: parent.width
            spacing: 12
            visible: maker.code.length === 0
            TextField {
                id: name
                objectName: "invite-name"
                width: parent.width
                placeholderText: "Their name (optional)"
                placeholderTextColor: Theme.data.fieldHint
                color: "white"
                leftPadding: 12
                rightPadding: 12
                topPadding: 10
                bottomPadding: 10
                background: Rectangle {
                    radius: Theme.data.fieldRadius
                    color: Theme.data.fieldFill
                    border.width: name.activeFocus ? 1.4 : 0
                    border.color: Theme.data.fieldFocusBorder
                }
            }
            ComboBox {
                id: role
                objectName: "invite-role"
                width: parent.width
                model: maker.roles
                textRole: "label"
                valueRole: "value"
            }
            Label {
                width: parent.width
                visible: maker.error !== undefined
                text: maker.error !== undefined ? maker.error : ""
                color: "#FFFF8A8E"
                wrapMode: Text.WordWrap
                textFormat: Text.PlainText
            }
            AccentButton {
                objectName: "invite-create"
                width: parent.width
                label: maker.busy ? "Creating…" : "Create invite"
                action: maker.busy ? null : function() { maker.create(name.text, role.currentValue) }
            }
        }
        Column {
            width: parent.width
            spacing: 12
            visible: maker.code.length > 0
            Label {
                objectName: "invite-code"
                text: maker.code
                color: Theme.slot(7)
                font.pixelSize: 30
                font.weight: Font.ExtraBold
                font.letterSpacing: 2
            }
            Label {
                width: parent.width
                text: maker.link
                color: Theme.data.fieldLabel
                elide: Text.ElideMiddle
                textFormat: Text.PlainText
            }
            RowLayout {
                width: parent.width
                spacing: 12
                SecondaryButton {
                    Layout.fillWidth: true
                    label: "Copy link"
                    action: function() { maker.copyLink() }
                }
                AccentButton {
                    Layout.fillWidth: true
                    label: "Done"
                    action: function() { dialog.close() }
                }
            }
        }
    }
}
