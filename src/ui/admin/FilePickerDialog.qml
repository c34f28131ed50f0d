import QtQuick
import QtQuick.Controls
import Ombla

// Chooses media files of one title: its own files, then its episodes'.
// ask(done) calls done(ids) with the ticked ids in the order they were
// ticked (the primary file, preselected, first while it stays), or
// done(undefined) when cancelled or dismissed.
AdminDialog {
    id: dialog
    objectName: "file-picker"
    property var card: ({})
    heading: card.name || ""
    bodyWidth: 460
    bodyHeight: 380
    destroyOnClose: true
    onOpened: picker.load()

    FilePicker { id: picker; card: dialog.card }

    Item {
        width: parent.width
        height: parent.height
        Text {
            objectName: "file-picker-error"
            visible: picker.error !== ""
            width: parent.width
            text: picker.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        BusyIndicator {
            objectName: "file-picker-loading"
            visible: picker.error === "" && picker.rows === undefined
            running: visible
            anchors.centerIn: parent
        }
        Text {
            objectName: "file-picker-empty"
            visible: picker.error === "" && picker.rows !== undefined && picker.rows.length === 0
            anchors.centerIn: parent
            text: "This title has no files yet."
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        ListView {
            objectName: "file-picker-rows"
            visible: picker.error === "" && picker.rows !== undefined
            anchors.fill: parent
            clip: true
            model: visible ? picker.rows : []
            delegate: CheckBox {
                id: row
                required property var modelData
                objectName: "pick-file-" + modelData.id
                width: ListView.view.width
                height: 40
                text: modelData.label
                checked: picker.selected.indexOf(modelData.id) >= 0
                onToggled: picker.setTicked(modelData.id, checked)
                contentItem: Text {
                    leftPadding: row.indicator.width + row.spacing
                    text: row.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "white"
                    font.pixelSize: 14
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    actions: [
        Button {
            objectName: "pick-files-cancel"
            flat: true
            text: "Cancel"
            onClicked: dialog.close()
        },
        AccentButton {
            objectName: "pick-files-done"
            compact: true
            label: "Use " + picker.selected.length
            action: picker.selected.length > 0 ? function() { dialog.finish(picker.selected) } : null
        }
    ]
}
