import QtQuick
import QtQuick.Controls
import Ombla

// How the user knows a connection: a kind and an optional word of their
// own, seen only by them.
Popup {
    id: dialog
    property PeopleController controller: null
    property var connection: null
    property string kind: ""
    property bool busy: false
    property string error: ""
    readonly property string name: connection ? connection.user.name : ""
    readonly property bool hasLabel: connection !== null && connection.label !== undefined

    function openFor(c) {
        connection = c
        kind = hasLabel ? c.label.kind : ""
        word.text = hasLabel && c.label.word !== undefined ? c.label.word : ""
        busy = false
        error = ""
        open()
    }
    function save(clear) {
        if (busy || (!clear && kind === ""))
            return
        busy = true
        error = ""
        controller.setLabel(connection.user.id, kind, word.text, clear).then(function(failure) {
            if (!dialog.opened)
                return
            if (failure === undefined || failure === null) {
                dialog.close()
                return
            }
            dialog.busy = false
            dialog.error = failure
        })
    }

    objectName: "relationship-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    contentWidth: 380
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    contentItem: Column {
        spacing: 14
        Text {
            width: parent.width
            text: "How you know " + dialog.name
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Text {
            width: parent.width
            text: "Only you see this. " + dialog.name + " files you their own way."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Row {
            spacing: 8
            Repeater {
                model: [{kind: "family", text: "Family"}, {kind: "friend", text: "Friend"},
                        {kind: "other", text: "Other"}]
                Button {
                    required property var modelData
                    objectName: "label-kind-" + modelData.kind
                    checkable: true
                    checked: dialog.kind === modelData.kind
                    text: modelData.text
                    onClicked: {
                        dialog.kind = modelData.kind
                        checked = Qt.binding(function() { return dialog.kind === modelData.kind })
                    }
                }
            }
        }
        TextField {
            id: word
            objectName: "label-word"
            width: parent.width
            placeholderText: "Mom, roommate, bestie"
            maximumLength: 24
            color: "white"
            onAccepted: dialog.save(false)
        }
        Row {
            width: parent.width
            Text {
                width: parent.width - counter.width
                text: "Your word for them (optional)"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 12
            }
            Text {
                id: counter
                objectName: "label-word-counter"
                text: word.text.length + "/24"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 12
            }
        }
        Text {
            objectName: "label-error"
            visible: dialog.error !== ""
            width: parent.width
            text: dialog.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFF6B6B"
            font.pixelSize: 14
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "label-clear"
                visible: dialog.hasLabel
                enabled: !dialog.busy
                flat: true
                text: "Clear"
                onClicked: dialog.save(true)
            }
            Button {
                objectName: "label-cancel"
                flat: true
                text: "Cancel"
                onClicked: dialog.close()
            }
            AccentButton {
                objectName: "label-save"
                compact: true
                label: "Save"
                action: !dialog.busy && dialog.kind !== "" ? function() { dialog.save(false) } : null
            }
        }
    }
}
