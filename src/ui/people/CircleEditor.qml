import QtQuick
import QtQuick.Controls
import Ombla

// Making a circle (name, emoji, colour, first members) or changing a
// circle's name, emoji and colour. A colour or emoji outside the palettes
// stays chosen until another is picked.
Popup {
    id: dialog
    property CirclesController controller: null
    property var circle: null
    property string emoji: "🏠"
    property string color: "#FFB53D"
    property var picked: []
    // The user's connections as last loaded: who may be put into a new
    // circle follows them, so a list that arrives after opening shows.
    property var people: undefined
    readonly property var candidates: {
        dialog.people
        return circle || !controller ? [] : controller.candidates()
    }
    property bool busy: false
    property string error: ""

    function edit(c) {
        circle = c
        nameField.text = c ? c.name : ""
        emoji = controller.editorEmoji(c)
        color = controller.editorColor(c)
        picked = []
        busy = false
        error = ""
        open()
        nameField.forceActiveFocus()
    }
    function toggle(id) {
        var next = picked.slice()
        var at = next.indexOf(id)
        if (at >= 0)
            next.splice(at, 1)
        else
            next.push(id)
        picked = next
    }
    function save() {
        if (busy)
            return
        busy = true
        error = ""
        controller.save(circle, nameField.text, emoji, color, picked).then(function(failure) {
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

    objectName: "circle-editor"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 40 : 480)
    height: Math.min(implicitHeight, 640)
    modal: true
    focus: true
    padding: 22
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    contentItem: Flickable {
        implicitHeight: body.implicitHeight
        contentHeight: body.implicitHeight
        clip: true
        Column {
            id: body
            width: dialog.availableWidth
            spacing: 14
            Text {
                text: dialog.circle ? "Rename circle" : "New circle"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
                font.weight: 800
            }
            TextField {
                id: nameField
                objectName: "circle-name"
                width: parent.width
                placeholderText: "e.g. Family"
                maximumLength: 40
                color: "white"
                onAccepted: dialog.save()
            }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: dialog.controller ? dialog.controller.emojiPalette() : []
                    Button {
                        required property string modelData
                        objectName: "circle-emoji-" + modelData
                        checkable: true
                        checked: dialog.emoji === modelData
                        text: modelData
                        onClicked: {
                            dialog.emoji = modelData
                            checked = Qt.binding(function() { return dialog.emoji === modelData })
                        }
                    }
                }
            }
            Row {
                spacing: 10
                Repeater {
                    model: dialog.controller ? dialog.controller.colorPalette() : []
                    Rectangle {
                        required property string modelData
                        objectName: "circle-color-" + modelData
                        width: 26
                        height: 26
                        radius: 13
                        color: modelData
                        border.width: dialog.color.toUpperCase() === modelData ? 2.5 : 0
                        border.color: "white"
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dialog.color = modelData
                        }
                    }
                }
            }
            Column {
                visible: !dialog.circle && dialog.candidates.length > 0
                width: parent.width
                Text {
                    text: "Who's in it?"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.Bold
                }
                Repeater {
                    model: dialog.circle ? [] : dialog.candidates
                    CheckDelegate {
                        required property var modelData
                        objectName: "circle-pick-" + modelData.id
                        width: parent.width
                        checked: dialog.picked.indexOf(modelData.id) >= 0
                        onToggled: dialog.toggle(modelData.id)
                        contentItem: Row {
                            spacing: 10
                            UserAvatar {
                                size: 28
                                name: modelData.name
                                avatar: modelData.avatar !== undefined ? modelData.avatar : ""
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: modelData.name
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 14
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "circle-error"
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
                    objectName: "circle-cancel"
                    flat: true
                    text: "Cancel"
                    onClicked: dialog.close()
                }
                PrimaryButton {
                    objectName: "circle-save"
                    compact: true
                    label: dialog.busy ? "Saving…" : dialog.circle ? "Save" : "Make circle"
                    action: dialog.busy ? null : function() { dialog.save() }
                }
            }
        }
    }
}
