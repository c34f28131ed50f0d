import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// One big seat of the lobby: the person's avatar in its state ring (mint
// and glowing once ready with the file), grown in and faded for anyone
// not joined, on a plush seat when the server has them on; the name with
// " (you)", the person's label, the state chip and the app version line.
// Names and labels are other people's text and stay plain.
Column {
    id: root
    // {user, isMe, online, state, ready, hasFile, olderApp, updateNeeded, downloadText}
    property var seat: ({})
    // Plush seats on (the server's switch), and the theme of their palette.
    property bool seatsOn: true
    property string seatTheme: ""

    readonly property var user: seat.user
    readonly property real uid: user ? user.id : 0
    readonly property bool joined: seat.state === "joined"
    readonly property bool readyWithFile: seat.ready === true && seat.hasFile === true
    readonly property var chip: SeatViews.chip(seat.state || "", seat.ready === true, seat.hasFile === true,
                                               seat.downloadText || "")
    readonly property var label: user && user.label !== undefined && user.label !== null ? user.label : ""

    objectName: "big-seat-" + uid
    width: 190
    spacing: 0

    Component {
        id: avatarView
        Item {
            id: avatarBox
            objectName: "seat-avatar-box"
            width: 110
            height: 110
            property real grow: 0.6
            scale: grow
            opacity: root.joined ? 1 : 0.45
            Behavior on opacity { NumberAnimation { duration: 400 } }
            readonly property real target: root.joined ? 1 : 0.82
            onTargetChanged: growIn.restart()
            Component.onCompleted: growIn.start()
            NumberAnimation {
                id: growIn
                target: avatarBox
                property: "grow"
                to: avatarBox.target
                duration: 700
                easing.type: Easing.OutElastic
            }
            RectangularGlow {
                objectName: "seat-glow"
                anchors.fill: ring
                glowRadius: 14
                spread: 0.1
                cornerRadius: ring.radius + glowRadius
                color: "#736FF0D2"
                opacity: root.readyWithFile ? 1 : 0
                Behavior on opacity { NumberAnimation { duration: 450 } }
            }
            Rectangle {
                id: ring
                objectName: "seat-ring"
                anchors.fill: parent
                radius: width / 2
                color: "transparent"
                border.width: 3
                border.color: root.readyWithFile ? "#FF6FF0D2" : root.joined ? "#8AFFFFFF" : "#3DFFFFFF"
                Behavior on border.color { ColorAnimation { duration: 450 } }
            }
            PresenceAvatar {
                anchors.centerIn: parent
                size: 104
                user: root.user
                online: root.seat.online === true
            }
        }
    }

    Loader {
        objectName: "seat-plain"
        active: !root.seatsOn
        visible: active
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: avatarView
    }
    Loader {
        active: root.seatsOn
        visible: active
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: LobbySeat {
            objectName: "lobby-seat-" + root.uid
            taken: root.joined
            child: avatarView
            size: 170
            seatTheme: root.seatTheme
        }
    }
    Item { width: 1; height: 14 }
    Text {
        objectName: "seat-name"
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: (root.user && root.user.name ? root.user.name : "Someone") + (root.seat.isMe ? " (you)" : "")
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 17
        font.weight: Font.Bold
    }
    Text {
        objectName: "lobby-label-" + root.uid
        visible: root.label !== ""
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        text: root.label
        textFormat: Text.PlainText
        color: "#FFFFB3C1"
        font.pixelSize: 13
    }
    Item { width: 1; height: 8 }
    // The chip; a new text swaps it in with a fade and a springy scale.
    Item {
        id: chipHolder
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(root.width, chipBox.width)
        height: 28
        Rectangle {
            id: chipBox
            objectName: "chip-" + root.chip.text
            readonly property color tone: root.chip.color
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(root.width, chipRow.implicitWidth + 20)
            height: 28
            radius: 14
            color: Qt.rgba(tone.r, tone.g, tone.b, 0.14)
            property real appear: 1
            opacity: appear
            scale: 0.8 + 0.2 * appear
            Row {
                id: chipRow
                anchors.centerIn: parent
                spacing: 6
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.chip.icon
                    size: 16
                    color: chipBox.tone
                }
                Text {
                    objectName: "seat-chip-text"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, root.width - 20 - 22)
                    text: root.chip.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: chipBox.tone
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            onObjectNameChanged: swap.restart()
            NumberAnimation {
                id: swap
                target: chipBox
                property: "appear"
                from: 0
                to: 1
                duration: 320
                easing.type: Easing.OutBack
            }
        }
    }
    AppVersionTag {
        width: root.width
        participant: root.seat
    }
}
