import QtQuick
import QtQuick.Controls
import Ombla

// The whole session chat, newest at the bottom, in runs of one sender;
// rows are built only as they scroll into view.
Item {
    id: root
    property var myId: undefined
    property string emptyText: ""
    readonly property alias list: view

    EntryWatch { id: chat; entry: "chatProvider" }
    ChatThreadModel {
        id: rows
        messages: chat.hasValue ? chat.value.messages : []
        myId: root.myId
        newestFirst: true
    }

    Text {
        objectName: "thread-empty"
        anchors.centerIn: parent
        visible: rows.count === 0
        text: root.emptyText
        textFormat: Text.PlainText
        color: "#FF8A8A8A"
        font.pixelSize: 14
    }
    ListView {
        id: view
        objectName: "chat-thread"
        anchors.fill: parent
        visible: rows.count > 0
        clip: true
        verticalLayoutDirection: ListView.BottomToTop
        model: rows.rows
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        delegate: Item {
            id: row
            required property var message
            required property bool mine
            required property bool firstOfRun
            required property bool lastOfRun
            required property bool emojiOnly
            required property string time
            objectName: "history-" + message.id
            width: view.width
            height: body.implicitHeight + (lastOfRun ? 10 : 2)
            Loader {
                id: body
                width: parent.width
                sourceComponent: row.mine ? mineRow : otherRow
            }
            Component {
                id: mineRow
                Item {
                    implicitHeight: mineView.implicitHeight
                    ChatMineRow {
                        id: mineView
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        message: row.message
                        lastOfRun: row.lastOfRun
                        emojiOnly: row.emojiOnly
                        time: row.time
                    }
                }
            }
            Component {
                id: otherRow
                Column {
                    spacing: 2
                    ChatBubble {
                        message: row.message
                        mine: false
                        showName: row.firstOfRun
                        maxWidth: 250
                    }
                    Text {
                        objectName: "other-time"
                        x: 42
                        visible: row.lastOfRun && row.time !== ""
                        text: row.time
                        textFormat: Text.PlainText
                        color: "#FF8A8A8A"
                        font.pixelSize: 11
                    }
                }
            }
        }
    }
}
