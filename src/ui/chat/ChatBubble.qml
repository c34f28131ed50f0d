import QtQuick
import Ombla

// One chat message: the avatar and name on the first of a run, then the
// text in a bubble, or a few emoji large and without one.
Item {
    id: root
    property var message: undefined
    property bool mine: false
    property bool showName: true
    property real maxWidth: 360

    readonly property string _text: message ? message.text : ""
    readonly property bool emojiOnly: ChatRules.emojiOnly(_text)
    readonly property string senderName: mine ? "You" : (message ? message.user.name : "Someone")

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + row.y
    Row {
        id: row
        y: root.showName ? 8 : 2
        spacing: 8
        Item {
            width: 30
            height: 30
            anchors.bottom: parent.bottom
            // Only the first of a run has one; a thread holds many runs.
            Loader {
                active: root.showName
                sourceComponent: UserAvatar {
                    objectName: "bubble-avatar"
                    size: 30
                    name: root.message ? root.message.user.name : "Someone"
                    avatar: root.message && root.message.user.avatar !== undefined
                            ? root.message.user.avatar : ""
                }
            }
        }
        Column {
            spacing: 2
            Text {
                objectName: "bubble-name"
                visible: root.showName
                width: Math.min(implicitWidth, root.maxWidth)
                text: root.senderName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#FFFFB3C1"
                font.pixelSize: 12
                font.bold: true
                style: Text.Raised
                styleColor: "#99000000"
            }
            Loader {
                sourceComponent: root.emojiOnly ? large : bubble
            }
        }
    }
    Component {
        id: large
        EmojiText {
            objectName: "bubble-large"
            text: root._text
            fontSize: 34
            maxWidth: root.maxWidth
        }
    }
    Component {
        id: bubble
        ChatBubbleFrame {
            objectName: "bubble-frame"
            mine: root.mine
            pointed: root.showName
            width: Math.min(implicitWidth, root.maxWidth)
            EmojiText {
                text: root._text
                fontSize: 15
                maxWidth: root.maxWidth - 28
            }
        }
    }
}
