import QtQuick
import QtQuick.Controls
import Ombla

// Renames an avatar pack: ask(done) gives done(the trimmed name), or
// undefined when cancelled. A blank name does nothing; Enter does not save.
AdminDialog {
    id: dialog
    objectName: "rename-pack-dialog"
    property string initial: ""
    heading: "Rename pack"
    bodyWidth: 360
    destroyOnClose: true
    onOpened: field.forceActiveFocus()

    TextField {
        id: field
        objectName: "rename-field"
        width: parent.width
        text: dialog.initial
    }

    actions: [
        AdminTextButton {
            objectName: "rename-cancel"
            label: "Cancel"
            onClicked: dialog.close()
        },
        AdminTextButton {
            objectName: "rename-save"
            label: "Save"
            onClicked: {
                var r = PacksViews.textSave(field.text, "")
                if (r.outcome === "answer")
                    dialog.finish(r.text)
            }
        }
    ]
}
