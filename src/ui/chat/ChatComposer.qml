import QtQuick
import QtQuick.Controls
import Ombla

// The one-line message input of the session chat, for every place a
// message is written. close() when Escape finds the picker closed, and
// after a send when closeAfterSend; history() from the history button.
Item {
    id: root
    property bool closeAfterSend: false
    property bool historyButton: false
    property string hint: ""
    property bool pickerOpen: false
    property bool sending: false
    property string error: ""
    readonly property alias focusNode: field
    readonly property alias suggestions: auto
    signal close()
    signal history()

    // The view may go while a send is on its way; its answer is dropped.
    readonly property var _life: ({ gone: false })
    Component.onDestruction: _life.gone = true

    implicitWidth: 420
    implicitHeight: bar.height + (errorLine.visible ? errorLine.height + 4 : 0)

    EntryWatch { id: chat; entry: "chatProvider" }
    EmojiCatalog { id: packs }

    function _insert(text) {
        var from = field.selectionStart
        var to = field.selectionEnd
        if (from < 0 || to < 0) {
            from = field.text.length
            to = from
        }
        field.text = field.text.slice(0, from) + text + field.text.slice(to)
        field.cursorPosition = from + text.length
        field.forceActiveFocus()
    }

    function _send() {
        if (sending)
            return
        var prepared = ChatRules.prepare(field.text, packs.catalog)
        if (prepared.trim().length === 0) {
            if (closeAfterSend)
                close()
            return
        }
        pickerOpen = false
        sending = true
        // Enter again while this one is on its way sends nothing.
        bar.forceActiveFocus()
        var life = _life
        chat.holder.sendText(prepared).then(function(answer) {
            if (life.gone)
                return
            root.sending = false
            root.error = answer === null || answer === undefined ? "" : answer
            if (root.error === "") {
                field.text = ""
                if (root.closeAfterSend) {
                    root.close()
                    return
                }
            }
            field.forceActiveFocus()
        })
    }

    Text {
        id: errorLine
        objectName: "chat-error"
        visible: root.error !== ""
        anchors.bottom: bar.top
        anchors.bottomMargin: 4
        x: 16
        width: bar.width - 32
        text: root.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFFFB4A9"
        font.pixelSize: 12
    }

    Rectangle {
        id: bar
        objectName: "chat-composer"
        anchors.bottom: parent.bottom
        width: root.width
        height: 54
        radius: 28
        color: "#F21D1618"
        border.color: "#1AFFFFFF"
        focus: false
        Rectangle {
            // The soft shadow.
            z: -1
            anchors.fill: parent
            anchors.topMargin: 4
            anchors.bottomMargin: -4
            radius: parent.radius
            color: "#40000000"
        }
        Row {
            id: row
            anchors.verticalCenter: parent.verticalCenter
            x: 8
            width: parent.width - 16
            spacing: 4
            ChatPillButton {
                objectName: "emoji-button"
                anchors.verticalCenter: parent.verticalCenter
                icon: "mood"
                label: "Emoji"
                active: root.pickerOpen
                onPressed: {
                    root.pickerOpen = !root.pickerOpen
                    field.forceActiveFocus()
                }
            }
            TextField {
                id: field
                objectName: "chat-field"
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - 42 * (root.historyButton ? 3 : 2)
                placeholderText: root.hint
                placeholderTextColor: "#80FFFFFF"
                color: "white"
                font.pixelSize: 15
                background: null
                // What the user sees counts: an emoji is one of the 500.
                onTextEdited: {
                    var fitted = ChatRules.fitField(text, 500)
                    if (fitted !== text) {
                        var caret = Math.min(cursorPosition, fitted.length)
                        text = fitted
                        cursorPosition = caret
                    }
                    if (chat.holder)
                        chat.holder.typed()
                    root.error = ""
                }
                onAccepted: root._send()
                Keys.onPressed: (event) => {
                    if (auto.handleKey(event)) {
                        event.accepted = true
                        return
                    }
                    if (event.key === Qt.Key_Escape) {
                        if (root.pickerOpen)
                            root.pickerOpen = false
                        else
                            root.close()
                        event.accepted = true
                    }
                }
            }
            // Made only where the composer has it: hidden, it still cost a
            // button's items and icon to make.
            Loader {
                active: root.historyButton
                visible: active
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: ChatPillButton {
                    objectName: "chat-history"
                    icon: "forum"
                    label: "Chat history"
                    onPressed: root.history()
                }
            }
            ChatPillButton {
                objectName: "chat-send"
                anchors.verticalCenter: parent.verticalCenter
                icon: "send"
                label: "Send (Enter)"
                accent: true
                enabled: !root.sending
                onPressed: root._send()
            }
        }
    }
    EmojiAutocomplete {
        id: auto
        field: field
        catalog: packs.catalog
        maxSuggestions: 6
    }
    Loader {
        active: root.pickerOpen
        x: bar.x
        y: bar.y - 280 - 10
        sourceComponent: EmojiPickerPanel {
            width: 336
            height: 280
            onPicked: (text) => root._insert(text)
        }
    }
}
