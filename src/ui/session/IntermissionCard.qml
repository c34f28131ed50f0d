import QtQuick
import QtQuick.Controls
import Ombla

// The break over the whole player: a ring that empties towards the break's
// end (full when this card was first built, whatever part had passed), who
// called it, who is back, the "I'm back" button and the session chat
// beside the card, or below it when the player is narrow.
Rectangle {
    id: root
    property var intermission: null
    property var people: []
    // A function answering the server time in milliseconds.
    property var now: null
    property var myId: 0
    // The view beside the card: the session chat.
    property Component side: null
    signal back()

    objectName: "intermission-card"
    color: "#E6000000"

    readonly property double untilMs: intermission ? intermission.untilMs : 0
    // The server time of the first build, read once.
    property double _startMs: 0
    Component.onCompleted: _startMs = ticker.read()
    readonly property var face: SessionViews.breakFace(untilMs, _startMs, ticker.now)
    readonly property var backIds: intermission ? intermission.back : []
    readonly property bool meBack: backIds.indexOf(Number(myId)) >= 0
    readonly property bool wide: width >= 860

    ServerTimeTicker {
        id: ticker
        clock: root.now
        running: root.visible
    }

    Component {
        id: cardComponent
        Column {
            spacing: 0
            TimerRing {
                objectName: "intermission-ring"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 220
                height: 220
                fraction: root.face.fraction
                Column {
                    anchors.centerIn: parent
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "🍿"
                        font.pixelSize: 46
                    }
                    Text {
                        objectName: "intermission-clock"
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: root.face.clock
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 34
                        font.weight: Font.ExtraBold
                    }
                }
            }
            Item { width: 1; height: 22 }
            Text {
                objectName: "intermission-title"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "🍿 Intermission · back in " + root.face.clock
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 22
                font.bold: true
            }
            Item { width: 1; height: 4 }
            Text {
                objectName: "intermission-caller"
                anchors.horizontalCenter: parent.horizontalCenter
                text: (root.intermission ? root.intermission.by.name : "Someone") + " called a break"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
            }
            Item { width: 1; height: 22 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 28
                Repeater {
                    model: root.people
                    delegate: Column {
                        required property var modelData
                        readonly property bool isBack: root.backIds.indexOf(modelData.id) >= 0
                        spacing: 6
                        UserAvatar {
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: 56
                            name: modelData.name
                            avatar: modelData.avatar !== undefined ? modelData.avatar : ""
                            opacity: parent.isBack ? 1 : 0.45
                            scale: parent.isBack ? 1 : 0.86
                            Behavior on opacity { NumberAnimation { duration: 300 } }
                            Behavior on scale { NumberAnimation { duration: 400; easing.type: Easing.OutBack } }
                        }
                        Text {
                            objectName: "back-" + modelData.id + "-" + parent.isBack
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: parent.isBack ? "back ✓" : "away…"
                            textFormat: Text.PlainText
                            color: parent.isBack ? "#FF6FF0D2" : "#FFB8AFAA"
                            font.weight: Font.DemiBold
                            // A fresh entrance when the flag changes.
                            onObjectNameChanged: { opacity = 0; fade.restart() }
                            NumberAnimation on opacity { id: fade; to: 1; duration: 300; running: false }
                        }
                    }
                }
            }
            Item { width: 1; height: 26 }
            Text {
                objectName: "intermission-waiting"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.meBack
                text: "You're back ✓ · waiting for the others"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
            }
            Button {
                id: backButton
                objectName: "im-back"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: !root.meBack
                text: "👋 I'm back"
                contentItem: Text {
                    text: backButton.text
                    color: "black"
                    font.pixelSize: 18
                    font.weight: Font.ExtraBold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle { radius: 24; color: "white"; implicitHeight: 48; implicitWidth: 180 }
                onClicked: root.back()
            }
        }
    }

    // Wide: the card and the chat side by side.
    Row {
        objectName: "intermission-row"
        visible: root.wide
        anchors.centerIn: parent
        spacing: 64
        Loader {
            anchors.verticalCenter: parent.verticalCenter
            active: root.wide
            sourceComponent: cardComponent
        }
        Loader {
            objectName: "intermission-side"
            anchors.verticalCenter: parent.verticalCenter
            active: root.wide && root.side !== null
            sourceComponent: root.side
        }
    }
    // Narrow: the chat under the card, the whole scrolling.
    Flickable {
        objectName: "intermission-column"
        visible: !root.wide
        anchors.fill: parent
        contentWidth: width
        contentHeight: narrow.implicitHeight + 48
        clip: true
        Column {
            id: narrow
            y: 24
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            Loader {
                anchors.horizontalCenter: parent.horizontalCenter
                active: !root.wide
                sourceComponent: cardComponent
            }
            Loader {
                objectName: "intermission-side"
                anchors.horizontalCenter: parent.horizontalCenter
                active: !root.wide && root.side !== null
                sourceComponent: root.side
            }
        }
    }
}
