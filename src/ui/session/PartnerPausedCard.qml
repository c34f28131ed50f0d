import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// Someone else paused the session, or their player is catching up.
Item {
    id: root
    property var user: null
    property bool catchingUp: false
    width: pill.width
    height: pill.height

    RectangularGlow {
        anchors.fill: pill
        glowRadius: 20
        cornerRadius: pill.radius + 20
        color: "#AA000000"
    }
    Rectangle {
        id: pill
        width: row.implicitWidth + 36
        height: row.implicitHeight + 24
        radius: Math.min(60, height / 2)
        color: "#D90B0809"
        border.width: 1
        border.color: "#33FFFFFF"
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 14
            PresenceBreathing {
                anchors.verticalCenter: parent.verticalCenter
                UserAvatar {
                    size: 44
                    name: root.user && root.user.displayName !== "" ? root.user.displayName : "Someone"
                    avatar: root.user && root.user.avatar !== undefined ? root.user.avatar : ""
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "paused-line"
                    text: SessionViews.pausedLine(root.user, root.catchingUp)
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }
                Text {
                    text: "Press Space to resume together"
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 13
                }
            }
        }
    }
}
