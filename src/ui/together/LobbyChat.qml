import QtQuick
import Ombla

// The lobby's chat at the bottom left: the last few messages as bubbles
// over the composer, and who is typing just above it. The composer keeps
// the keyboard after a message; Escape only leaves the field.
Column {
    id: root
    property var myId: undefined
    readonly property alias focusNode: composer.focusNode
    readonly property alias composer: composer

    objectName: "lobby-chat"
    spacing: 0

    EntryWatch { id: chat; entry: "chatProvider" }
    readonly property var typing: chat.hasValue ? chat.value.typing : []

    ChatBubbles {
        objectName: "lobby-bubbles"
        width: 340
        messages: chat.hasValue ? chat.value.messages : []
        myId: root.myId
        showRecent: true
    }
    TypingIndicator {
        objectName: "lobby-typing"
        visible: root.typing.length > 0
        users: root.typing
    }
    Item { width: 1; height: 8; visible: root.typing.length > 0 }
    ChatComposer {
        id: composer
        width: 340
        hint: "Message… e.g. \u201Cready in 2 min!\u201D"
        closeAfterSend: false
        historyButton: false
        onClose: composer.focusNode.focus = false
    }
}
