import QtQuick
import QtQuick.Controls
import Ombla

// A collection's name and note: ask(done) gives done({name, note}) with
// both trimmed, or undefined when cancelled. "Save" does nothing while the
// name is blank.
AdminDialog {
    id: dialog
    objectName: "collection-name-dialog"
    property string name: ""
    property string note: ""
    heading: name !== "" ? "Rename collection" : "New collection"
    bodyWidth: 400
    destroyOnClose: true
    onOpened: nameField.forceActiveFocus()

    function _save() {
        var n = nameField.text.trim()
        if (n === "")
            return
        finish({ name: n, note: noteField.text.trim() })
    }

    Column {
        width: parent.width
        spacing: 12
        TextField {
            id: nameField
            objectName: "collection-name"
            width: parent.width
            placeholderText: "Name"
            text: dialog.name
            onAccepted: dialog._save()
        }
        TextField {
            id: noteField
            objectName: "collection-note"
            width: parent.width
            placeholderText: "Note (optional)"
            text: dialog.note
        }
    }

    actions: [
        AdminTextButton {
            objectName: "collection-cancel"
            label: "Cancel"
            onClicked: dialog.close()
        },
        AdminTextButton {
            objectName: "collection-save"
            label: "Save"
            onClicked: dialog._save()
        }
    ]
}
