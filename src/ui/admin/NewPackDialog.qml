import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Ombla

// A new avatar pack from chosen pictures or a folder of them:
// ask(done) gives done(true) after a successful upload. While it sends,
// every control is disabled and the dialog cannot be dismissed.
AdminDialog {
    id: dialog
    objectName: "new-pack-dialog"
    property var pictures: []
    // The upload's share sent, 0 to 1; undefined while none runs.
    property var progress: undefined
    // The message line; undefined without one.
    property var error: undefined
    readonly property bool busy: progress !== undefined
    heading: "New avatar pack"
    bodyWidth: 420
    destroyOnClose: true
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onOpened: nameField.forceActiveFocus()

    function _upload() {
        var refusal = PacksViews.newPackError(nameField.text, pictures.length)
        if (refusal !== "") {
            error = refusal
            return
        }
        PacksActions.createAvatarPack(dialog, nameField.text, pictures)
    }
    function _pickFiles() {
        AdminFilePicker.pickImages().then(function(paths) {
            if (dialog && dialog.opened && paths.length > 0)
                dialog.pictures = paths
        })
    }
    // The folder the folder dialog gave: its pictures replace the choice,
    // and its name fills an empty name field.
    function folderChosen(folder) {
        AdminFilePicker.imagesIn(folder).then(function(paths) {
            if (!dialog || !dialog.opened)
                return
            var list = paths === undefined ? [] : paths
            dialog.pictures = list
            dialog.error = list.length === 0 ? "No pictures in that folder." : undefined
            if (nameField.text === "" && list.length > 0)
                nameField.text = PacksViews.folderName(folder)
        })
    }

    FolderDialog {
        id: folderDialog
        title: "Choose a folder of images"
        onAccepted: dialog.folderChosen(PacksViews.localPath(selectedFolder))
    }

    Column {
        width: parent.width
        spacing: 12
        TextField {
            id: nameField
            objectName: "pack-name"
            width: parent.width
            placeholderText: "Name"
            enabled: !dialog.busy
        }
        Row {
            spacing: 10
            AdminTextButton {
                objectName: "pack-pick-files"
                label: "Choose pictures…"
                icon: "image"
                enabled_: !dialog.busy
                onClicked: if (!dialog.busy) dialog._pickFiles()
            }
            AdminTextButton {
                objectName: "pack-pick-folder"
                label: "Choose a folder…"
                icon: "folder_open"
                enabled_: !dialog.busy
                onClicked: if (!dialog.busy) folderDialog.open()
            }
        }
        Text {
            objectName: "pack-count"
            width: parent.width
            text: PacksViews.countLine(dialog.pictures.length)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        ThinProgress {
            objectName: "pack-progress"
            visible: dialog.busy
            width: parent.width
            value: dialog.busy ? dialog.progress : 0
        }
        Text {
            objectName: "pack-error"
            visible: dialog.error !== undefined
            width: parent.width
            text: dialog.error !== undefined ? dialog.error : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFFB86B"
            font.pixelSize: 13
        }
    }

    actions: [
        AdminTextButton {
            objectName: "pack-cancel"
            label: "Cancel"
            enabled_: !dialog.busy
            onClicked: if (!dialog.busy) dialog.close()
        },
        AdminTextButton {
            objectName: "pack-upload"
            label: "Upload"
            enabled_: !dialog.busy
            onClicked: if (!dialog.busy) dialog._upload()
        }
    ]
}
