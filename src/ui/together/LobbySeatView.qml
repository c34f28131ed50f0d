import QtQuick
import Ombla

// One big seat of the lobby: the avatar, the name (with " (you)"), the
// state chip and what the seat says about the download. Names are other
// people's text and stay plain.
Column {
    id: root
    property var seat: ({})
    readonly property var user: seat.user
    readonly property string chip: {
        switch (seat.state) {
        case "invited": return "Invited"
        case "left": return "Left"
        case "declined": return "Not now"
        default: return seat.ready ? "Ready" : "Joined"
        }
    }
    objectName: "lobby-seat-" + (user ? user.id : 0)
    spacing: 8
    width: 180
    opacity: seat.state === "left" ? 0.55 : 1

    Item {
        width: 96
        height: 96
        anchors.horizontalCenter: parent.horizontalCenter
        UserAvatar {
            anchors.fill: parent
            size: 96
            name: root.user ? root.user.name : ""
            avatar: root.user && root.user.avatar !== undefined ? root.user.avatar : ""
        }
        Rectangle {
            objectName: "online-dot"
            visible: root.seat.online === true
            width: 16
            height: 16
            radius: 8
            color: "#FF6FF0D2"
            border.color: "black"
            border.width: 2
            anchors.right: parent.right
            anchors.bottom: parent.bottom
        }
    }
    Text {
        objectName: "seat-name"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: (root.user ? root.user.name : "Someone") + (root.seat.isMe ? " (you)" : "")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 17
        font.weight: Font.DemiBold
    }
    Rectangle {
        objectName: "seat-chip"
        anchors.horizontalCenter: parent.horizontalCenter
        width: chipText.implicitWidth + 20
        height: 24
        radius: 12
        color: root.seat.ready ? "#336FF0D2" : "#26FFFFFF"
        Text {
            id: chipText
            anchors.centerIn: parent
            text: root.chip
            color: root.seat.ready ? "#FF6FF0D2" : "white"
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
    Text {
        objectName: "seat-download"
        visible: text !== ""
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: root.seat.downloadText || ""
        textFormat: Text.PlainText
        color: "#B3FFFFFF"
        font.pixelSize: 13
    }
}
