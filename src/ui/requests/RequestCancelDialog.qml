import QtQuick
import QtQuick.Controls
import Ombla

// "Cancel your request for <name>?": ask(request, done) calls done(true)
// only for "Cancel request"; "Keep it", Escape and a click outside give
// done(false).
Popup {
    id: dialog
    property string name: ""
    property var _done: null
    property bool _chosen: false
    function ask(request, done) {
        name = request ? request.name : ""
        _done = done
        _chosen = false
        open()
    }
    function _finish(result) {
        _chosen = result
        close()
    }

    objectName: "request-cancel-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: {
        var done = _done
        _done = null
        if (typeof done === "function")
            done(_chosen)
    }

    contentItem: Column {
        spacing: 14
        Text {
            objectName: "request-cancel-title"
            width: Math.min(440, implicitWidth)
            text: "Cancel your request for " + dialog.name + "?"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Text {
            width: 440
            text: "It hasn't been approved yet, so nothing else happens. You can always ask again later."
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            Button {
                objectName: "request-keep"
                flat: true
                text: "Keep it"
                onClicked: dialog._finish(false)
            }
            OmblaButton {
                objectName: "request-cancel-confirm"
                compact: true
                fill: "#FFFF5A5F"
                hoverFill: "#FFFF7A7E"
                foreground: "#FF1A1416"
                label: "Cancel request"
                action: function() { dialog._finish(true) }
            }
        }
    }
}
