import QtQuick
import Ombla

// A connection test under way: a ring that fills, the speed so far and
// what the test is doing.
Column {
    id: view
    objectName: "streamingProgress"
    property var progress: undefined
    spacing: 14

    Text {
        objectName: "progressHeadline"
        text: "Testing your connection"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 22
        font.weight: 800
    }
    Item {
        width: parent.width
        height: 150
        ProgressRing {
            id: ring
            objectName: "progressRing"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 150
            height: 150
            strokeWidth: 8
            color: Theme.accent
            trackColor: "#33FFFFFF"
            value: StreamingRules.ringFill(view.progress)
        }
        Column {
            anchors.centerIn: ring
            Text {
                objectName: "progressSpeed"
                anchors.horizontalCenter: parent.horizontalCenter
                text: StreamingRules.ringSpeed(view.progress)
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 34
                font.weight: 800
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Mbps"
                textFormat: Text.PlainText
                color: "#FF9A9396"
                font.pixelSize: 14
            }
        }
    }
    Text {
        objectName: "progressPhase"
        width: parent.width
        text: StreamingRules.phaseLine(view.progress)
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 16
        wrapMode: Text.Wrap
    }
    Text {
        width: parent.width
        text: "About 20 seconds. Keep this open."
        textFormat: Text.PlainText
        color: "#FF9A9396"
        font.pixelSize: 13
        wrapMode: Text.Wrap
    }
}
