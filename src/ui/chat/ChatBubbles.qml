import QtQuick
import Ombla

// Chat over the video: each new message pops up at the lower left, stays
// 7 s, fades and goes; four at most. With showRecent the last four stand.
// Pointer input passes through to the video.
Item {
    id: root
    property var messages: []
    property bool showRecent: false
    property var myId: undefined
    readonly property alias controller: bubbles

    enabled: false
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    ChatBubblesState {
        id: bubbles
        messages: root.messages
        showRecent: root.showRecent
        myId: root.myId
    }
    Column {
        id: column
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        Repeater {
            model: bubbles.rows
            delegate: ChatPopIn {
                id: pop
                required property string key
                required property var message
                required property bool mine
                required property bool showName
                required property bool fading
                objectName: key
                opacity: fading ? 0 : 1
                Behavior on opacity { NumberAnimation { duration: 420 } }
                ChatBubble {
                    message: pop.message
                    mine: pop.mine
                    showName: pop.showName
                    maxWidth: 360
                }
            }
        }
    }
}
