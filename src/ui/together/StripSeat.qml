import QtQuick
import Ombla

// One small seat of the participant strip: the avatar in its state ring
// (faded for anyone who has not joined), the host's crown, the online dot,
// the name, the state word and the app version tag. Names are other
// people's text and stay plain.
Column {
    id: root
    // A participant: user, state, ready, hasFile, olderApp, updateNeeded.
    property var participant: ({})
    property bool isMe: false
    property bool isHost: false
    property bool online: false

    readonly property var user: participant && participant.user ? participant.user : null
    readonly property string shownName: user && user.name ? user.name : "Someone"
    readonly property var word: SeatViews.stripWord(participant.state || "", participant.ready === true,
                                                    participant.hasFile === true)

    objectName: "strip-seat-" + (user ? user.id : 0)
    width: 96
    spacing: 0

    Item {
        id: block
        objectName: "strip-avatar"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 75
        height: 75
        opacity: root.participant.state === "joined" ? 1 : 0.45
        Behavior on opacity { NumberAnimation { duration: 300 } }
        Rectangle {
            objectName: "strip-ring"
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 2.5
            border.color: SeatViews.stripRing(root.participant.state || "", root.participant.ready === true,
                                              root.participant.hasFile === true)
            Behavior on border.color { ColorAnimation { duration: 350 } }
        }
        UserAvatar {
            anchors.centerIn: parent
            size: 64
            name: root.shownName
            avatar: root.user && root.user.avatar ? root.user.avatar : ""
        }
        Rectangle {
            objectName: "strip-online"
            visible: root.online
            width: 13
            height: 13
            radius: 6.5
            x: parent.width - width - 2
            y: parent.height - height - 2
            color: "#FF6FF0D2"
            border.width: 2
            border.color: "black"
        }
        Text {
            objectName: "strip-crown"
            visible: root.isHost
            anchors.horizontalCenter: parent.horizontalCenter
            y: -8
            text: "👑"
            textFormat: Text.PlainText
            font.pixelSize: 16
        }
    }
    Item { width: 1; height: 8 }
    Text {
        objectName: "strip-name"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.shownName + (root.isMe ? " (you)" : "")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 13
        font.weight: Font.Bold
    }
    Item { width: 1; height: 2 }
    Text {
        objectName: "strip-word"
        width: root.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.word.text
        textFormat: Text.PlainText
        color: root.word.color
        // 12.5 px in whole pixels.
        font.pixelSize: 13
    }
    AppVersionTag {
        width: root.width
        participant: root.participant
    }
}
