import QtQuick
import Ombla

// The lobby's lines about who streams and how soon they can start, and for
// the host, before playback, the choice between waiting for slow streamers
// and starting without them. Names come from other people: plain text.
Column {
    id: root
    property var session: undefined
    property real meId: 0
    // Runs the host's "Start now"; the caller reports a failure.
    property var startNowAction: null
    readonly property var notes: StreamingRules.lobbyNotes(session, meId)
    objectName: "lobby-stream-notes"
    spacing: 6
    visible: notes.lines.length > 0 || notes.waitLabel !== ""

    Repeater {
        model: root.notes.lines
        delegate: Row {
            required property string modelData
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            KitIcon {
                name: "bolt"
                size: 16
                color: "#99FFFFFF"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "stream-note"
                text: modelData
                textFormat: Text.PlainText
                color: "#B3FFFFFF"
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        visible: root.notes.waitLabel !== ""
        topPadding: 6
        PrimaryButton {
            objectName: "wait-for-slow"
            compact: true
            label: root.notes.waitLabel
            // The lobby waits anyway; the button only says so.
            action: function() {}
        }
        SecondaryButton {
            objectName: "start-now"
            compact: true
            label: root.notes.startLabel
            action: root.startNowAction
        }
    }
}
