import QtQuick
import Ombla

// Offers to pick a title up at its saved position or to start over.
Rectangle {
    id: root
    property string title: ""
    property real position: 0
    property var resumeAction: null
    property var startOverAction: null
    objectName: "resume-prompt"
    width: 460
    height: column.height + 56
    radius: 14
    color: "#FF1C1C1E"

    Column {
        id: column
        x: 28
        y: 28
        width: parent.width - 56
        spacing: 14
        Text {
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
            font.bold: true
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Text {
            width: parent.width
            text: "Pick up where you left off?"
            textFormat: Text.PlainText
            color: "#FFA0A0A0"
            font.pixelSize: 15
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 4 }
        PrimaryButton {
            id: resumeButton
            objectName: "resume-button"
            width: parent.width
            icon: "play_arrow"
            label: "Resume from " + PlayerRules.clock(root.position)
            focus: true
            action: function() { if (typeof root.resumeAction === "function") root.resumeAction() }
            Rectangle {
                anchors.fill: parent
                anchors.margins: -3
                radius: 6
                color: "transparent"
                border.color: Theme.accent
                border.width: 2
                visible: resumeButton.activeFocus
            }
        }
        SecondaryButton {
            objectName: "start-over-button"
            width: parent.width
            icon: "replay"
            label: "Start over"
            action: function() { if (typeof root.startOverAction === "function") root.startOverAction() }
        }
    }
}
