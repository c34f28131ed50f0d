import QtQuick
import Ombla

// The tray's row of big reactions: a thin divider, then confetti, hearts
// and spotlight.
Row {
    id: root
    signal pick(string kind)
    objectName: "big-reactions"
    spacing: 6

    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 1
        height: 30
        color: "#33FFFFFF"
    }
    Repeater {
        model: [["confetti", "🎉", "Confetti"], ["hearts", "💕", "Hearts"], ["spotlight", "✨", "Spotlight"]]
        delegate: BigReactionButton {
            required property var modelData
            anchors.verticalCenter: parent.verticalCenter
            kind: modelData[0]
            emoji: modelData[1]
            label: modelData[2]
            onTapped: root.pick(kind)
        }
    }
}
