import QtQuick
import Ombla

// Three or more people of a lobby in one row: small seats, the host
// marked, within the width given.
Row {
    id: root
    property var seats: []
    property real hostId: 0
    property real maxWidth: 900
    readonly property real seatWidth: Math.min(120, seats.length > 0 ? maxWidth / seats.length : 120)
    objectName: "participant-strip"
    spacing: 0

    Repeater {
        model: root.seats
        delegate: Column {
            required property var modelData
            objectName: "strip-seat-" + modelData.user.id
            width: root.seatWidth
            spacing: 6
            UserAvatar {
                anchors.horizontalCenter: parent.horizontalCenter
                size: 56
                name: modelData.user.name
                avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                opacity: modelData.online ? 1 : 0.5
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: modelData.user.name + (modelData.user.id === root.hostId ? " ★" : "")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 13
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: modelData.downloadText !== "" ? modelData.downloadText
                                                    : modelData.ready ? "Ready" : ""
                textFormat: Text.PlainText
                color: modelData.ready ? "#FF6FF0D2" : "#99FFFFFF"
                font.pixelSize: 11
            }
        }
    }
}
