import QtQuick
import QtQuick.Controls
import Ombla

// Asks for one line of text: ask(done) gives done(the trimmed text), or
// undefined when cancelled. A blank field keeps the dialog open without a
// word; a refused text shows the check's sentence under the field.
AdminDialog {
    id: dialog
    objectName: "pack-text-dialog"
    property string title: ""
    property string label: ""
    property string initial: ""
    // The check of the text: "shortcode", or empty for none.
    property string check: ""
    property string error: ""
    heading: title
    bodyWidth: 360
    destroyOnClose: true
    onOpened: field.forceActiveFocus()

    function _save() {
        var r = PacksViews.textSave(field.text, check)
        if (r.outcome === "answer")
            finish(r.text)
        else if (r.outcome === "refuse")
            error = r.text
    }

    Column {
        width: parent.width
        spacing: 6
        Text {
            text: dialog.label
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        TextField {
            id: field
            objectName: "pack-text-field"
            width: 360
            text: dialog.initial
            onAccepted: dialog._save()
        }
        Text {
            objectName: "pack-text-error"
            visible: dialog.error !== ""
            width: parent.width
            text: dialog.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFF5A5F"
            font.pixelSize: 13
        }
    }

    actions: [
        AdminTextButton {
            objectName: "pack-text-cancel"
            label: "Cancel"
            onClicked: dialog.close()
        },
        AdminTextButton {
            objectName: "pack-text-save"
            label: "Save"
            onClicked: dialog._save()
        }
    ]
}
