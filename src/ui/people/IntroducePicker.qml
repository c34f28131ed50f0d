import QtQuick
import QtQuick.Controls
import Ombla

// pick(connection, connections, done): whom to introduce the person to;
// done(connection) with the one chosen, done(null) when dismissed.
Popup {
    id: dialog
    property var connection: null
    property var choices: []
    property var _done: null
    property var _picked: null

    function pick(c, all, done) {
        connection = c
        choices = PeopleRules.introduceChoices(c.user.id, all)
        _done = done
        _picked = null
        open()
    }

    objectName: "introduce-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    contentWidth: 340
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
            done(_picked)
    }

    contentItem: Column {
        spacing: 6
        Text {
            width: parent.width
            bottomPadding: 8
            text: "Introduce " + (dialog.connection ? dialog.connection.user.name : "") + " to…"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 18
            font.weight: Font.Bold
        }
        Repeater {
            model: dialog.choices
            ItemDelegate {
                required property var modelData
                objectName: "introduce-to-" + modelData.user.id
                width: parent.width
                onClicked: {
                    dialog._picked = modelData
                    dialog.close()
                }
                contentItem: Row {
                    spacing: 12
                    UserAvatar {
                        size: 32
                        name: modelData.user.name
                        avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.user.name
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 15
                    }
                }
            }
        }
    }
}
