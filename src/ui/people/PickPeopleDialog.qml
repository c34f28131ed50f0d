import QtQuick
import QtQuick.Controls
import Ombla

// pick(connections, pickedIds, done): a checklist of the user's
// connections; done(ids ascending) on "Done", done(null) when cancelled.
Popup {
    id: dialog
    property var connections: []
    property var ticked: []
    property var _done: null
    property var _result: null

    function pick(all, pickedIds, done) {
        connections = all
        ticked = pickedIds.slice()
        _done = done
        _result = null
        open()
    }
    function toggle(id) {
        var next = ticked.slice()
        var at = next.indexOf(id)
        if (at >= 0)
            next.splice(at, 1)
        else
            next.push(id)
        ticked = next
    }

    objectName: "pick-people"
    parent: Overlay.overlay
    anchors.centerIn: parent
    contentWidth: 380
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: {
        var done = _done
        _done = null
        if (typeof done === "function")
            done(_result)
    }

    contentItem: Column {
        spacing: 6
        Text {
            bottomPadding: 8
            text: "Pick people"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        ListView {
            width: parent.width
            height: Math.min(contentHeight, 420)
            clip: true
            model: dialog.connections
            delegate: CheckDelegate {
                required property var modelData
                objectName: "pick-person-" + modelData.user.id
                width: ListView.view.width
                checked: dialog.ticked.indexOf(modelData.user.id) >= 0
                onToggled: dialog.toggle(modelData.user.id)
                contentItem: Row {
                    spacing: 12
                    UserAvatar {
                        size: 30
                        name: modelData.user.name
                        avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        Text {
                            text: modelData.user.name
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 15
                        }
                        Text {
                            readonly property string line: modelData.partner ? "Partner"
                                : modelData.label !== undefined ? modelData.label.text : ""
                            visible: line !== ""
                            text: line
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 12
                        }
                    }
                }
            }
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            Button {
                objectName: "pick-people-cancel"
                flat: true
                text: "Cancel"
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "pick-people-done"
                compact: true
                label: "Done"
                action: dialog.ticked.length > 0 ? function() {
                    dialog._result = dialog.ticked.slice().sort(function(a, b) { return a - b })
                    dialog.close()
                } : null
            }
        }
    }
}
