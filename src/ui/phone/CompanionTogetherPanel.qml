import QtQuick
import QtQuick.Controls
import Ombla

// The companion page's watch-together panel: who watches, reactions, the
// standard pack's sounds and the session chat. Other people's words are
// shown as plain text.
Column {
    id: panel
    property var session: null
    property string sessionId: ""
    property real position: 0

    readonly property alias together: state
    objectName: "companion-together"
    spacing: 12

    EntryWatch { id: auth; entry: "authProvider" }
    readonly property var myId: auth.hasValue && auth.value.user ? auth.value.user.id : 0

    CompanionTogether {
        id: state
        sessionId: panel.sessionId
        mediaFileId: panel.session ? panel.session.mediaFileId : 0
        titleId: panel.session ? panel.session.titleId : 0
        position: panel.position
    }

    Label {
        text: "Watching together"
        color: "white"
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    ListView {
        objectName: "companion-people"
        width: parent.width
        height: 70
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        model: panel.session ? panel.session.participants : []
        delegate: Column {
            spacing: 4
            width: 56
            UserAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 40
                name: modelData.name
                avatar: modelData.avatar ? modelData.avatar : ""
            }
            Label {
                objectName: "companion-person"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: modelData.id === panel.myId && panel.myId !== 0 ? "You"
                      : (modelData.displayName !== "" ? modelData.displayName : "Someone")
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 12
            }
        }
    }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: state.reactions
            delegate: Rectangle {
                objectName: "companion-react-" + modelData
                width: 48
                height: 48
                radius: 24
                color: Theme.surfaceHigher
                Text {
                    anchors.centerIn: parent
                    text: modelData
                    font.pixelSize: 24
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: state.react(modelData)
                }
            }
        }
    }
    ListView {
        objectName: "companion-sounds"
        visible: state.sounds.length > 0
        width: parent.width
        height: visible ? 40 : 0
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        model: state.sounds
        delegate: Rectangle {
            objectName: "companion-sound-" + modelData.id
            width: soundRow.implicitWidth + 24
            height: 36
            radius: 18
            color: "transparent"
            border.width: 1
            border.color: "#44FFFFFF"
            Row {
                id: soundRow
                anchors.centerIn: parent
                spacing: 6
                Text { visible: modelData.icon !== ""; text: modelData.icon; font.pixelSize: 16 }
                Label { text: modelData.name; textFormat: Text.PlainText; color: "white"; font.pixelSize: 13 }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: state.sound(modelData.id, modelData.name)
            }
        }
    }
    Label {
        objectName: "companion-status"
        visible: state.status !== ""
        width: parent.width
        wrapMode: Text.WordWrap
        text: state.status
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
    Label {
        text: "Chat"
        color: "white"
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    Repeater {
        objectName: "companion-messages"
        model: state.messages
        delegate: Row {
            objectName: "companion-message"
            width: panel.width
            spacing: 8
            UserAvatar {
                size: 24
                name: modelData.name
                avatar: modelData.avatar
            }
            Label {
                id: sender
                text: modelData.label + "  "
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
                font.bold: true
            }
            Label {
                objectName: "companion-message-text"
                width: parent.width - 32 - sender.width
                wrapMode: Text.WordWrap
                text: modelData.text
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 14
            }
        }
    }
    Row {
        width: parent.width
        spacing: 8
        TextField {
            id: field
            objectName: "companion-chat"
            width: parent.width - 52
            placeholderText: "Say something"
            EnterKey.type: Qt.EnterKeySend
            onAccepted: {
                var text = field.text
                field.text = ""
                state.chat(text)
            }
        }
        KitIconButton {
            objectName: "companion-send"
            anchors.verticalCenter: parent.verticalCenter
            icon: "send"
            tooltip: "Send"
            size: 44
            action: function() {
                var text = field.text
                field.text = ""
                state.chat(text)
            }
        }
    }
}
