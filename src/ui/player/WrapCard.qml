import QtQuick
import Ombla

// The last card of an evening together, shown until the player closes.
Rectangle {
    id: root
    // Who closed the end cards for everyone; undefined when it was the user.
    property var byName: undefined
    readonly property bool named: byName !== undefined && byName !== null
    objectName: "wrap-card"
    color: "#F0000000"

    Column {
        id: column
        anchors.centerIn: parent
        opacity: 0
        transform: Translate { id: rise; y: 12 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "🎬"
            font.family: "Noto Color Emoji"
            font.pixelSize: 54
        }
        Item { width: 1; height: 10 }
        Text {
            objectName: "wrap-title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "That's a wrap"
            color: "white"
            font.pixelSize: 34
            font.weight: Font.Black
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "wrap-text"
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.named ? root.byName + " wrapped up the end cards" : "Thanks for watching together"
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 18
        }
    }
    ParallelAnimation {
        running: true
        NumberAnimation { target: column; property: "opacity"; from: 0; to: 1; duration: 500; easing.type: Easing.OutCubic }
        NumberAnimation { target: rise; property: "y"; from: 12; to: 0; duration: 500; easing.type: Easing.OutCubic }
    }
}
