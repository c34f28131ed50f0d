import QtQuick
import Ombla

// The group's ratings as a ranked board: highest first, equal stars sharing
// a rank, the leaders crowned; the rows swing up into place one after
// another, `stagger` apart.
Column {
    id: root
    property var reveal: null
    property int myId: 0
    property int stagger: 350
    readonly property var rows: reveal ? GameLook.board(reveal) : []
    objectName: "rating-leaderboard"
    spacing: 8

    Repeater {
        model: root.rows
        FlipRow {
            required property var modelData
            required property int index
            delay: index * root.stagger
            BoardRow {
                objectName: "board-" + modelData.rating.user.id
                rank: modelData.rank
                rating: modelData.rating
                own: modelData.rating.user.id === root.myId
                leader: modelData.leader
            }
        }
    }

    // Waits for its delay, then turns up about its horizontal centre line
    // in 600 ms with a small overshoot, fading in.
    component FlipRow: Item {
        id: flip
        property int delay: 0
        property real t: 0
        default property alias content: holder.data
        readonly property real start: delay / (delay + 600)
        readonly property real progress: Math.max(0, Math.min(1, (t - start) / (1 - start)))
        readonly property real eased: {
            var c1 = 1.70158, c3 = c1 + 1, x = progress - 1
            return 1 + c3 * x * x * x + c1 * x * x
        }
        width: 460
        height: holder.childrenRect.height
        opacity: Math.max(0, Math.min(1, eased))
        NumberAnimation on t { from: 0; to: 1; duration: flip.delay + 600 }
        Item {
            id: holder
            width: parent.width
            height: childrenRect.height
            transform: DepthTurn {
                angle: (1 - flip.eased) * 1.4 * 180 / Math.PI
                axis: Qt.vector3d(1, 0, 0)
                origin: Qt.point(holder.width / 2, holder.height / 2)
                depth: 0.0015
            }
        }
    }

    component BoardRow: Rectangle {
        id: row
        property int rank: 0
        property var rating: null
        property bool own: false
        property bool leader: false
        width: 460
        height: 60
        radius: 14
        color: leader ? "#33F5C518" : "#FF201A1C"
        border.width: 1
        border.color: leader ? "#FFF5C518" : "#22FFFFFF"
        Row {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Text {
                objectName: "board-rank"
                width: 28
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: row.leader ? "👑" : String(row.rank)
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 18
                font.bold: true
            }
            UserAvatar {
                anchors.verticalCenter: parent.verticalCenter
                size: 34
                name: row.rating ? row.rating.user.name : ""
                avatar: row.rating && row.rating.user.avatar ? row.rating.user.avatar : ""
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: 260
                Text {
                    width: parent.width
                    text: row.own ? "You" : row.rating ? row.rating.user.name : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    width: parent.width
                    visible: row.rating !== null && !!row.rating.note
                    text: visible ? "\u201C" + row.rating.note + "\u201D" : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: "#FFB0A8A4"
                    font.italic: true
                    font.pixelSize: 12
                }
            }
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: row.rating ? row.rating.stars.toFixed(1) + " ★" : ""
            textFormat: Text.PlainText
            color: "#FFF5C518"
            font.pixelSize: 17
            font.bold: true
        }
    }
}
