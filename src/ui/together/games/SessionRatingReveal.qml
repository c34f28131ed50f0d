import QtQuick
import Ombla

// Everyone's sealed ratings, revealed: up to two as cards turning over with
// a line on how close they are, three or more as the ranked board. When
// everyone agrees, confetti.
Item {
    id: root
    property var reveal: null
    property int myId: 0
    property var words: null
    readonly property int count: reveal ? reveal.ratings.length : 0
    readonly property bool board: count > 2
    readonly property bool sameBrain: reveal !== null && reveal.sameBrain
    implicitWidth: Math.max(pair.implicitWidth, group.implicitWidth)
    implicitHeight: board ? group.implicitHeight : pair.implicitHeight

    Column {
        id: pair
        visible: !root.board
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 28
        property real t: 0
        NumberAnimation on t { from: 0; to: 1; duration: 1900; running: !root.board }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 28
            Repeater {
                model: root.board || !root.reveal ? [] : GameLook.ratingsOwnFirst(root.reveal, root.myId)
                SessionFlipCard {
                    required property var modelData
                    objectName: "reveal-" + modelData.user.id
                    face: Component {
                        RatingFace {
                            rating: modelData
                            own: modelData.user.id === root.myId
                        }
                    }
                }
            }
        }
        Text {
            objectName: "verdict-line"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.sameBrain && root.words ? root.words.sameBrain
                                               : root.reveal ? GameLook.gapLine(root.reveal) : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 26
            font.bold: true
            opacity: Math.max(0, Math.min(1, (pair.t - 0.7) / 0.3))
        }
    }

    Column {
        id: group
        visible: root.board
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 18
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "The verdict"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 30
            font.weight: Font.Black
        }
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            active: root.board
            sourceComponent: RatingLeaderboard { reveal: root.reveal; myId: root.myId; stagger: 350 }
        }
        Text {
            objectName: "board-headline"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.board ? GameLook.boardHeadline(root.reveal, root.myId, root.words) : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.bold: true
        }
    }

    Loader {
        anchors.fill: parent
        z: 10
        active: root.sameBrain
        sourceComponent: Confetti { count: 90 }
    }
}
