import QtQuick
import QtQuick.Controls
import Ombla

// A screen's snackbar host: one message at a time at the bottom, a new one
// replacing the one shown. Views find it through the screen's `snackHost`
// property; a screen without one shows no messages.
Rectangle {
    id: snack
    objectName: "snack-host"
    property string text: ""
    property int defaultDurationMs: 4000

    function show(message, durationMs) {
        snack.text = message
        snack.visible = true
        hideTimer.interval = durationMs > 0 ? durationMs : defaultDurationMs
        hideTimer.restart()
    }

    visible: false
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 24
    width: parent ? Math.min(label.implicitWidth + 40, parent.width - 40) : label.implicitWidth + 40
    height: label.implicitHeight + 24
    radius: 8
    color: "#FF2A2326"
    z: 100

    Label {
        id: label
        anchors.centerIn: parent
        width: Math.min(implicitWidth, snack.width - 40)
        text: snack.text
        textFormat: Text.PlainText
        color: "#FFF4EEEB"
        wrapMode: Text.Wrap
    }
    SchedulerTimer { id: hideTimer; interval: 4000; onTriggered: snack.visible = false }
}
