import QtQuick
import Ombla

// The fixed chat box of the intermission card and the lobby. Escape in its
// composer only leaves the field.
Rectangle {
    id: root
    // The signed-in user unless the host names one.
    property var myId: auth.hasValue && auth.value.user ? auth.value.user.id : undefined
    property string title: "Chat"
    property string hint: "Say something while you wait…"
    readonly property alias focusNode: composer.focusNode
    readonly property alias composer: composer

    objectName: "chat-panel"
    width: 360
    height: 400
    radius: 20
    color: "#E6120D0F"
    border.color: "#26FFFFFF"

    EntryWatch { id: chat; entry: "chatProvider" }
    EntryWatch { id: auth; entry: "authProvider" }
    readonly property var typing: chat.hasValue ? chat.value.typing : []

    Column {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8
        Row {
            height: 24
            spacing: 8
            KitIcon { anchors.verticalCenter: parent.verticalCenter; name: "forum"; size: 18; color: "#FFFFB3C1" }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: root.title
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.weight: 800
            }
        }
        Rectangle { width: parent.width; height: 1; color: "#1FFFFFFF" }
        ChatThread {
            width: parent.width
            height: parent.height - 24 - 1 - composer.height - (typingLine.visible ? typingLine.height + 8 : 0) - 24
            myId: root.myId
            emptyText: "Chat while you wait 🍿"
        }
        TypingIndicator {
            id: typingLine
            visible: root.typing.length > 0
            users: root.typing
        }
        ChatComposer {
            id: composer
            width: parent.width
            hint: root.hint
            closeAfterSend: false
            onClose: composer.focusNode.focus = false
        }
    }
}
