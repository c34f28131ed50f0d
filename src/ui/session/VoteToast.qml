import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// The open (or just closed) control vote as a small card: who wants what,
// the count against what is needed and, until the user has answered, a
// yes and a no button. A different vote replaces the card; a change of the
// same vote (counts, closing) updates it in place.
Item {
    id: root
    // The vote, or undefined; its user id list holds the user's own
    // answer as soon as it is given.
    property var vote: undefined
    property var myId: undefined
    signal answered(bool yes)

    readonly property bool hasVote: vote !== undefined && vote !== null
    implicitWidth: card.width
    implicitHeight: card.height

    component VoteButton: Rectangle {
        id: button
        property string letter: ""
        property string tip: ""
        property color tint: "white"
        signal tapped()
        width: 30
        height: 30
        radius: 15
        color: Qt.rgba(tint.r, tint.g, tint.b, 0.18)
        border.width: 1
        border.color: Qt.rgba(tint.r, tint.g, tint.b, 0.7)
        Text {
            anchors.centerIn: parent
            text: button.letter
            textFormat: Text.PlainText
            color: button.tint
            font.weight: Font.Black
            font.pixelSize: 14
        }
        MouseArea {
            id: tapArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: button.tapped()
        }
        ToolTip.visible: tapArea.containsMouse
        ToolTip.text: button.tip
    }

    Item {
        id: card
        objectName: root.hasVote ? "vote-" + root.vote.id : "vote-none"
        width: pill.width
        height: pill.height
        anchors.horizontalCenter: parent.horizontalCenter
        opacity: root.hasVote ? 1 : 0
        scale: root.hasVote ? 1 : 0.9
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
        Behavior on scale { NumberAnimation { duration: 250 } }

        // What the card shows stays while it fades out after the vote went.
        property var shown: undefined
        Connections {
            target: root
            function onVoteChanged() { if (root.hasVote) card.shown = root.vote }
        }
        Component.onCompleted: if (root.hasVote) shown = root.vote
        readonly property bool canVote: shown !== undefined && SessionViews.canVote(shown, root.myId)

        RectangularGlow {
            anchors.fill: pill
            glowRadius: 10
            cornerRadius: pill.radius
            color: "#66000000"
        }
        Rectangle {
            id: pill
            width: row.implicitWidth + 20
            height: row.implicitHeight + 14
            radius: height / 2
            color: "#F0161012"
            border.width: 1
            border.color: "#33FFFFFF"
            Row {
                id: row
                x: 10
                y: 7
                spacing: 0
                UserAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    size: 26
                    name: card.shown && card.shown.by.displayName !== "" ? card.shown.by.displayName : "Someone"
                    avatar: card.shown && card.shown.by.avatar !== undefined ? card.shown.by.avatar : ""
                }
                Item { width: 10; height: 1 }
                Text {
                    objectName: "vote-line"
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.shown ? SessionViews.voteLine(card.shown, root.myId)
                                       + SessionViews.voteSuffix(card.shown, root.myId) : ""
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                }
                Item { width: 8; height: 1; visible: card.canVote }
                VoteButton {
                    objectName: "vote-yes"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.canVote
                    letter: "Y"
                    tip: "Yes (Y)"
                    tint: "#FF6FF0D2"
                    onTapped: root.answered(true)
                }
                Item { width: 6; height: 1; visible: card.canVote }
                VoteButton {
                    objectName: "vote-no"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: card.canVote
                    letter: "N"
                    tip: "No (N)"
                    tint: "#FFFF5A5F"
                    onTapped: root.answered(false)
                }
            }
        }
    }
}
