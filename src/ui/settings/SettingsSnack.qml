import QtQuick
import QtQuick.Controls
import Ombla

// The page's snack bar: one message at a time at the bottom; a new one
// replaces the one shown.
Rectangle {
    id: snack
    property string text: ""
    objectName: "settings-snack"
    function show(message) {
        snack.text = message
        snack.visible = true
        hideTimer.restart()
    }

    visible: false
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(label.implicitWidth + 40, parent.width - 40)
    height: label.implicitHeight + 24
    radius: 8
    color: "#FF2A2326"
    z: 10

    Label {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, snack.width - 40)
        text: snack.text
        textFormat: Text.PlainText
        color: "#FFF4EEEB"
        wrapMode: Text.Wrap
    }
    // A view timer only decides how long the message stays on screen.
    Timer { id: hideTimer; interval: 4000; onTriggered: snack.visible = false }
}
