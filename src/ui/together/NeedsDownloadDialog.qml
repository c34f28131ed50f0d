import QtQuick
import QtQuick.Controls
import Ombla

// Every participant plays their own downloaded copy: this dialog says so
// when the user has no finished file yet, and offers to download it (the
// progress then shows in place of the button) or to invite anyway.
Popup {
    id: dialog
    property var detail: null
    property var file: null
    property var episode: null
    property string text: ""
    // The view the dialog was opened from; its page shows the messages.
    property Item origin: null

    property var _done: null
    property var _answer: null

    readonly property var fileId: file ? file.id : 0
    readonly property var job: downloads.hasValue ? downloads.value.jobFor(fileId) : undefined
    readonly property bool noJob: job === undefined || job.status === "canceled"

    EntryWatch { id: downloads; entry: "downloadsProvider"; active: dialog.visible }

    // done(true) after "Invite anyway"; done(null) when closed any other way.
    function ask(done) {
        _done = done
        _answer = null
        open()
    }

    objectName: "needs-download"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 28
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 16 }
    onClosed: {
        var done = _done
        _done = null
        if (typeof done === "function")
            done(_answer)
    }
    Component.onDestruction: _done = null

    contentItem: Column {
        spacing: 14
        width: 420
        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "people"
            size: 36
            color: "#FFFFB3C1"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Download it first"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Text {
            objectName: "needs-download-text"
            width: 420
            horizontalAlignment: Text.AlignHCenter
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFD6D0CD"
            font.pixelSize: 15
        }
        Column {
            objectName: "needs-download-progress"
            visible: !dialog.noJob
            width: 420
            spacing: 6
            ThinProgress {
                objectName: "needs-download-bar"
                width: parent.width
                implicitHeight: 5
                value: dialog.job ? dialog.job.progress : 0
            }
            Text {
                objectName: "needs-download-status"
                anchors.horizontalCenter: parent.horizontalCenter
                text: dialog.job ? dialog.job.statusLabel : ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            PrimaryButton {
                objectName: "needs-download-download"
                visible: dialog.noJob
                label: "Download"
                icon: "download"
                action: function() {
                    var host = dialog.origin ? CardRules.lookUp(dialog.origin, "snackHost") : null
                    CardActions.downloadFile(dialog.detail, dialog.file, dialog.episode).then(function(message) {
                        if (message && host)
                            host.show(message.text, message.durationMs)
                    })
                }
            }
            SecondaryButton {
                objectName: "needs-download-invite"
                label: "Invite anyway"
                icon: "send"
                action: function() {
                    dialog._answer = true
                    dialog.close()
                }
            }
        }
    }
}
