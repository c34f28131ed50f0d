import QtQuick
import Ombla

// One guess on the year line: the guesser's avatar in a ring, the year and
// a tick down to the track. A picked-out marker has a gold ring and hops.
Column {
    id: root
    property var guess: ({})
    property bool highlighted: false
    property real hop: 0
    width: 40
    spacing: 2
    transform: Translate { y: -12 * root.hop }

    SequentialAnimation {
        id: bounce
        loops: Animation.Infinite
        NumberAnimation { target: root; property: "hop"; from: 0; to: 1; duration: 700; easing.type: Easing.OutQuad }
        NumberAnimation { target: root; property: "hop"; from: 1; to: 0; duration: 700; easing.type: Easing.InQuad }
    }
    onHighlightedChanged: if (highlighted) bounce.restart()
    Component.onCompleted: if (highlighted) bounce.restart()

    Rectangle {
        objectName: root.highlighted ? "year-winner" : "year-ring"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 36
        height: 36
        radius: 18
        color: root.highlighted ? "#F5C518" : "#4DFFFFFF"
        UserAvatar {
            anchors.centerIn: parent
            size: 32
            name: root.guess.name || ""
            avatar: root.guess.avatar || ""
        }
    }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        text: root.guess.year !== undefined ? String(root.guess.year) : ""
        color: "white"
        font.pointSize: 12
        font.bold: true
    }
    Rectangle {
        anchors.horizontalCenter: parent.horizontalCenter
        width: 2
        height: 16
        color: "#8AFFFFFF"
    }
}
