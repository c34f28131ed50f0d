import QtQuick
import Ombla

// The player's chat places: the bubbles, the typing line and the quick
// composer at the lower left, the drawer at the right edge. The session
// part decides when each shows and where the focus goes; these are the
// session chat's own views.
Item {
    id: root
    property var session: null
    readonly property bool inSession: session !== null && session.inSession
    readonly property bool chatOpen: inSession && session.chatOpen
    readonly property bool drawerOpen: inSession && session.drawerOpen
    readonly property var myId: session ? session.myId : undefined
    // The one field the chat's focus goes to: the drawer's composer while
    // the drawer is open, else the quick composer.
    readonly property Item chatField: drawerOpen && drawer.item ? drawer.item.focusNode
                                    : composer.item ? composer.item.focusNode : null
    readonly property var typingUsers: chat.hasValue ? chat.value.typing : []
    objectName: "layer-chat-host"

    EntryWatch { id: chat; entry: "chatProvider"; active: root.inSession }

    // While either field has the focus the player's keys stay quiet.
    readonly property bool fieldFocused: chatField !== null && chatField.activeFocus
    onFieldFocusedChanged: if (session) session.typing = fieldFocused

    // 1. Bubbles, the typing line and the composer, 28 px from the left and
    // 118 px from the bottom.
    Column {
        objectName: "layer-chat"
        x: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 118
        spacing: 8
        Loader {
            // Made with the session, so what the chat held before never pops.
            active: root.inSession
            sourceComponent: ChatBubbles {
                messages: chat.hasValue ? chat.value.messages : []
                showRecent: root.chatOpen
                myId: root.myId
            }
        }
        TypingIndicator {
            visible: root.typingUsers.length > 0 && !root.drawerOpen
            users: root.typingUsers
        }
        Loader {
            id: composer
            active: root.chatOpen
            sourceComponent: ChatComposer {
                width: 380
                hint: "Say something…"
                closeAfterSend: true
                historyButton: true
                transformOrigin: Item.BottomLeft
                onClose: root.session.closeChat()
                onHistory: root.session.openDrawer()
                NumberAnimation on scale { from: 0.9; to: 1; duration: 220 }
                NumberAnimation on opacity { from: 0; to: 1; duration: 220 }
            }
        }
    }

    // 2. The drawer, 360 px wide at the right edge; it slides in from just
    // beyond it.
    Loader {
        id: drawer
        active: root.inSession
        width: 360
        height: parent.height
        x: root.drawerOpen ? parent.width - width : parent.width + width * 0.05
        // Shown from the moment it opens, so its field can take the focus.
        visible: root.drawerOpen || x < parent.width
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
        sourceComponent: ChatDrawer {
            myId: root.myId
            onClose: root.session.closeChat()
        }
    }
}
