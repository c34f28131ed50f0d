import QtQuick
import Ombla

// The TV player overlay in its plain form: the title lines and the
// position, with the scrub target while the remote moves it.
Item {
    id: root
    property var playback: null
    property int hideAfter: 4000
    property string title: ""
    property string subtitle: ""
    // A session on, and the session waiting for someone who buffers: the
    // wait card stands in the middle of the picture.
    property bool inSession: false
    property bool sessionWaiting: false
    readonly property alias overlay: tvState
    readonly property real position: values.positionMs
    readonly property real duration: values.durationMs
    objectName: "tv-overlay"

    TvOverlayState { id: tvState; hideAfter: root.hideAfter }
    PlayerControlsState { id: values; playback: root.playback }
    opacity: overlay && overlay.shown ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 250 } }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 220
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: "#CC000000" }
        }
    }
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 60
        spacing: 10
        Text { text: root.title; textFormat: Text.PlainText; color: "white"; font.pixelSize: 32; font.bold: true }
        Text {
            visible: root.subtitle !== ""
            text: root.subtitle
            textFormat: Text.PlainText
            color: "#FFC0C0C0"
            font.pixelSize: 22
        }
        Rectangle {
            width: parent.width
            height: 6
            radius: 3
            color: "#4DFFFFFF"
            Rectangle {
                readonly property real at: root.overlay && root.overlay.scrubbing ? root.overlay.targetMs : root.position
                width: parent.width * PlayerRules.playedFraction(at, root.duration)
                height: parent.height
                radius: 3
                color: Theme.accent
            }
        }
        Text {
            objectName: "tv-overlay-time"
            readonly property real at: root.overlay && root.overlay.scrubbing ? root.overlay.targetMs : root.position
            text: PlayerRules.clock(at) + " / " + PlayerRules.clock(root.duration)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
        }
    }
}
