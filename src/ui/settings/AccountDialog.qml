import QtQuick
import QtQuick.Controls
import Ombla

// Changing the account's e-mail or password, confirmed with the current
// password. While a save runs nothing closes the dialog; it closes with
// the answer. `answered` tells true only when the change was made.
Popup {
    id: dialog
    // "email" or "password".
    property string kind: "password"
    property var initialValue
    readonly property alias form: form
    property bool _done: false
    signal answered(bool done)

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: 420
    modal: true
    focus: true
    padding: 24
    closePolicy: form.busy ? Popup.NoAutoClose : (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
    background: Rectangle { radius: 12; color: "#FF1E181A" }

    AccountDialogState {
        id: form
        kind: dialog.kind
        onFinished: function(done) {
            dialog._done = done
            dialog.close()
        }
    }

    Component.onCompleted: form.value = dialog.initialValue ? dialog.initialValue : ""
    onOpened: first.forceActiveFocus()
    onClosed: dialog.answered(dialog._done)

    contentItem: Column {
        spacing: 14
        Label {
            text: form.title
            textFormat: Text.PlainText
            color: "#FFF4EEEB"
            font.pixelSize: 20
            font.weight: 700
        }
        Column {
            width: parent.width
            spacing: 4
            TextField {
                id: first
                objectName: dialog.kind === "email" ? "account-email" : "account-new-password"
                width: parent.width
                placeholderText: dialog.kind === "email" ? "Email" : "New password"
                echoMode: dialog.kind === "email" ? TextInput.Normal : TextInput.Password
                inputMethodHints: dialog.kind === "email" ? Qt.ImhEmailCharactersOnly
                                                          : (Qt.ImhNoPredictiveText | Qt.ImhSensitiveData)
                text: form.value
                onTextEdited: form.value = text
            }
            Label {
                width: parent.width
                text: dialog.kind === "email"
                      ? "For password resets and notifications. Leave it empty to remove it."
                      : "At least 8 characters. Your other devices will be signed out."
                textFormat: Text.PlainText
                color: "#FF9C928D"
                font.pixelSize: 12
                wrapMode: Text.Wrap
                maximumLineCount: 2
            }
        }
        TextField {
            id: current
            objectName: "account-current-password"
            width: parent.width
            placeholderText: "Current password"
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
            text: form.currentPassword
            onTextEdited: form.currentPassword = text
            onAccepted: form.save()
        }
        Label {
            objectName: "account-error"
            visible: form.error !== undefined && form.error !== null
            width: parent.width
            text: visible ? form.error : ""
            textFormat: Text.PlainText
            color: "#FFFF5A5F"
            wrapMode: Text.Wrap
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            SecondaryButton {
                objectName: "account-cancel"
                label: "Cancel"
                compact: true
                action: form.busy ? null : function() { dialog.close() }
            }
            AccentButton {
                objectName: "account-save"
                label: "Save"
                compact: true
                action: form.busy ? null : function() { form.save() }
            }
        }
    }
}
