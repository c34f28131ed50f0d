import QtQuick
import QtQuick.Controls
import Ombla

// "Watch together with…": the people the user can invite, closest first,
// with a search over names and user names. pick(done) waits for the
// circles and connections, then opens; done(audience) on "Invite",
// done(null) when dismissed.
Popup {
    id: dialog
    property var _done: null
    property var _answer: null

    function pick(done) {
        _done = done
        _answer = null
        people.load()
    }

    AudiencePickerModel {
        id: people
        onLoaded: if (dialog._done) dialog.open()
    }

    objectName: "audience-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    contentWidth: 400
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onOpened: search.forceActiveFocus()
    onClosed: {
        var done = _done
        var answer = _answer
        _done = null
        people.reset()
        if (typeof done === "function")
            done(answer)
    }
    Component.onDestruction: _done = null

    contentItem: Column {
        width: dialog.availableWidth
        spacing: 10
        Text {
            text: "Watch together with…"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        TextField {
            id: search
            objectName: "audience-search"
            width: parent.width
            placeholderText: "Search"
            color: "white"
            text: people.query
            onTextEdited: people.query = text
        }
        Text {
            visible: people.rows.length === 0
            text: "No one to invite yet."
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        ListView {
            width: parent.width
            height: Math.min(contentHeight, 380)
            clip: true
            model: people.rows
            delegate: CheckDelegate {
                required property var modelData
                objectName: "audience-person-" + modelData.id
                width: ListView.view.width
                // A text puts the box at the row's end (the row draws the name).
                text: modelData.user.name
                checked: modelData.picked
                onToggled: people.toggle(modelData.id)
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
                            visible: modelData.line !== ""
                            text: modelData.line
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
                objectName: "audience-cancel"
                flat: true
                text: "Cancel"
                onClicked: dialog.close()
            }
            PrimaryButton {
                objectName: "audience-invite"
                compact: true
                label: "Invite"
                icon: "send"
                action: people.pickedCount > 0 ? function() {
                    dialog._answer = people.audience()
                    dialog.close()
                } : null
            }
        }
    }
}
