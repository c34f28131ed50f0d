import QtQuick
import Ombla

// The chat drawer at the player's right edge: the thread over a composer,
// with the typing line between them. Escape in the composer closes it.
Rectangle {
    id: root
    // The signed-in user unless the host names one.
    property var myId: auth.hasValue && auth.value.user ? auth.value.user.id : undefined
    readonly property alias focusNode: composer.focusNode
    readonly property alias composer: composer
    signal close()

    objectName: "chat-drawer"
    color: "#F20B0809"

    EntryWatch { id: chat; entry: "chatProvider" }
    EntryWatch { id: auth; entry: "authProvider" }
    readonly property var typing: chat.hasValue ? chat.value.typing : []

    Column {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Row {
            width: parent.width
            height: 40
            spacing: 10
            KitIcon { anchors.verticalCenter: parent.verticalCenter; name: "forum"; size: 20; color: "white" }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 20 - 44 - 20
                text: "Chat"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.weight: 800
            }
            KitIconButton {
                objectName: "chat-drawer-close"
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                tooltip: "Close"
                action: function() { root.close() }
            }
        }
        Rectangle { width: parent.width; height: 1; color: "#1FFFFFFF" }
        ChatThread {
            width: parent.width
            height: parent.height - 40 - 1 - composer.height - (typingLine.visible ? typingLine.height + 10 : 0) - 30
            myId: root.myId
            emptyText: "Say hi 👋"
        }
        TypingIndicator {
            id: typingLine
            visible: root.typing.length > 0
            users: root.typing
        }
        ChatComposer {
            id: composer
            width: parent.width
            hint: "Say something…"
            closeAfterSend: false
            onClose: root.close()
        }
    }
}
