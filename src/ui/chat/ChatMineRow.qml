import QtQuick
import Ombla

// One of the user's own messages in the thread, at the right: no name, no
// avatar; the time under the last of a run.
Column {
    id: root
    property var message: undefined
    property bool lastOfRun: true
    property bool emojiOnly: false
    property string time: ""

    spacing: 2
    Loader {
        anchors.right: parent.right
        sourceComponent: root.emojiOnly ? large : bubble
    }
    Text {
        objectName: "mine-time"
        anchors.right: parent.right
        visible: root.lastOfRun && root.time !== ""
        text: root.time
        textFormat: Text.PlainText
        color: "#FF8A8A8A"
        font.pixelSize: 11
    }
    Component {
        id: large
        EmojiText { text: root.message.text; fontSize: 34; maxWidth: 260 }
    }
    Component {
        id: bubble
        ChatBubbleFrame {
            objectName: "mine-frame"
            mine: true
            tailRight: true
            pointed: root.lastOfRun
            width: Math.min(implicitWidth, 260)
            EmojiText { text: root.message.text; fontSize: 15; maxWidth: 260 - 28 }
        }
    }
}
