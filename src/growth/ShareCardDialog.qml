import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Qt5Compat.GraphicalEffects
import Ombla

// The share dialog: the card as a live preview, "Save image" as a PNG file
// and "Copy image" to the clipboard. Opened by ShareCards.show(); the
// picture is taken from the preview itself, square-cornered.
Popup {
    id: dialog
    property string title: ""
    property string fileName: ""
    // Makes the card; a card with `showPoster` follows the switch.
    property Component build: null
    property bool posterChoice: false
    property bool showPoster: false

    objectName: "share-card-dialog"
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    ShareCardSaver {
        id: saver
        fileName: dialog.fileName
    }
    SaveLocationAsk {
        id: asking
        onWanted: function(title, name) {
            saveDialog.title = title
            // The user's pictures folder first, with the card's own name.
            var suggested = ShareCards.saveSuggestion(name)
            saveDialog.currentFolder = suggested.toString().replace(/\/[^\/]*$/, "")
            saveDialog.selectedFile = suggested
            saveDialog.open()
        }
    }
    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        acceptLabel: "Save"
        parentWindow: dialog.parent ? dialog.parent.Window.window : null
        nameFilters: ["PNG pictures (*.png)"]
        onAccepted: asking.answer(selectedFile)
        onRejected: asking.answer("")
    }

    contentItem: Column {
        spacing: 0
        Text {
            objectName: "share-card-title"
            width: 600
            text: dialog.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Item { width: 1; height: 16 }
        // The clip with rounded corners lies outside the capture boundary.
        Item {
            width: 600
            height: 337.5
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: 600; height: 337.5; radius: 12 }
            }
            Loader {
                id: preview
                objectName: "share-card-preview"
                width: 600
                height: 337.5
                sourceComponent: dialog.build
                onLoaded: {
                    if (item && item.showPoster !== undefined)
                        item.showPoster = Qt.binding(function() { return dialog.showPoster })
                }
            }
        }
        Item { width: 1; height: 12 }
        Switch {
            objectName: "share-card-poster"
            visible: dialog.posterChoice
            height: visible ? implicitHeight : 0
            text: "Show the poster"
            checked: dialog.showPoster
            onToggled: dialog.showPoster = checked
        }
        Text {
            objectName: "share-card-status"
            width: 600
            text: saver.status !== "" ? saver.status
                                      : "The picture stays on this computer until you share it yourself."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        Item { width: 1; height: 16 }
        Row {
            anchors.right: parent.right
            spacing: 10
            // A quiet button of the kit beside the two filled ones: the
            // style's flat button stood taller, lower and in capitals.
            OmblaButton {
                objectName: "share-card-close"
                compact: true
                label: "Close"
                fill: "transparent"
                hoverFill: "#1FFFFFFF"
                foreground: "white"
                action: function() { dialog.close() }
            }
            SecondaryButton {
                objectName: "share-card-save"
                compact: true
                label: "Save image"
                leading: Component { KitIcon { name: "save"; size: 18; color: "white" } }
                action: saver.busy ? null : function() { saver.save(preview) }
            }
            PrimaryButton {
                objectName: "share-card-copy"
                compact: true
                label: "Copy image"
                leading: Component { KitIcon { name: "content_copy"; size: 18; color: "black" } }
                action: saver.busy ? null : function() { saver.copy(preview) }
            }
        }
    }
}
