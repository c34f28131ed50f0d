import QtQuick
import QtQuick.Controls
import Ombla

// The player's chat places: the bubbles, the typing line and the quick
// composer at the lower left, the drawer at the right edge. Plain views of
// the chat state that the session chat views take over; the rules (when
// each shows, where the focus goes) stay with the session part.
Item {
    id: root
    property var session: null
    readonly property Item chatField: composerField
    objectName: "layer-chat-host"

    // 1. Bubbles and the composer, 28 px from the left, 118 px from the bottom.
    Column {
        objectName: "layer-chat"
        x: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 118
        spacing: 8
        Repeater {
            model: root.session ? root.session.messages.slice(-4) : []
            delegate: Text {
                required property var modelData
                text: (modelData.user ? modelData.user.name : "Someone") + ": " + (modelData.text || "")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                style: Text.Outline
                styleColor: "#A0000000"
            }
        }
        Rectangle {
            objectName: "chat-composer"
            visible: root.session !== null && root.session.chatOpen
            width: 380
            height: 44
            radius: 22
            color: "#E6202020"
            transformOrigin: Item.BottomLeft
            scale: visible ? 1 : 0.9
            opacity: visible ? 1 : 0
            Behavior on scale { NumberAnimation { duration: 220 } }
            Behavior on opacity { NumberAnimation { duration: 220 } }
            TextField {
                id: composerField
                objectName: "chat-field"
                anchors.fill: parent
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                placeholderText: "Say something…"
                color: "white"
                background: Item {}
                Keys.onEscapePressed: root.session.closeChat()
                Keys.onReturnPressed: {
                    // Sending comes with the chat views; an empty line closes.
                    if (text === "")
                        root.session.closeChat()
                }
                onActiveFocusChanged: if (root.session) root.session.typing = activeFocus
            }
        }
    }

    // 2. The drawer, 360 px wide at the right edge.
    Rectangle {
        objectName: "chat-drawer"
        width: 360
        height: parent.height
        x: root.session && root.session.drawerOpen ? parent.width - width : parent.width + width * 0.05
        visible: x < parent.width
        color: "#F2181818"
        Behavior on x { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
        Column {
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
            Text { text: "Chat"; color: "white"; font.pixelSize: 20; font.bold: true }
            Repeater {
                model: root.session ? root.session.messages : []
                delegate: Text {
                    required property var modelData
                    width: 320
                    wrapMode: Text.Wrap
                    text: (modelData.user ? modelData.user.name : "Someone") + ": " + (modelData.text || "")
                    textFormat: Text.PlainText
                    color: "white"
                }
            }
            Button {
                objectName: "chat-drawer-close"
                text: "Close"
                onClicked: root.session.closeChat()
            }
        }
    }
}
