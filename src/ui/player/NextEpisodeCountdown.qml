import QtQuick
import Ombla

// The offer of the next episode: its label, "Watch Credits", and a button
// that fills up while the seconds run out.
Column {
    id: root
    property string label: ""
    property int secondsLeft: 10
    property int total: 10
    property var playAction: null
    property var dismissAction: null
    objectName: "next-episode-countdown"
    spacing: 10

    Text {
        anchors.right: parent.right
        text: root.label
        textFormat: Text.PlainText
        color: "#FFA0A0A0"
        font.pixelSize: 14
    }
    Row {
        anchors.right: parent.right
        spacing: 14
        Item {
            objectName: "watch-credits"
            width: credits.implicitWidth + 24
            height: 50
            Text {
                id: credits
                anchors.centerIn: parent
                text: "Watch Credits"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.bold: true
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (typeof root.dismissAction === "function") root.dismissAction()
            }
        }
        Rectangle {
            objectName: "next-episode-button"
            width: 220
            height: 50
            radius: 8
            color: "#99303030"
            clip: true
            Rectangle {
                objectName: "next-episode-fill"
                width: parent.width * PlayerRules.countdownFill(root.secondsLeft, 10)
                height: parent.height
                color: "#66FFFFFF"
            }
            Row {
                anchors.centerIn: parent
                spacing: 6
                KitIcon { name: "play_arrow"; size: 24; color: "white" }
                Text {
                    text: "Next Episode in " + root.secondsLeft
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: if (typeof root.playAction === "function") root.playAction()
            }
        }
    }
}
