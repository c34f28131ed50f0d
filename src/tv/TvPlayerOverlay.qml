import QtQuick
import Ombla

// The TV player's layer over the video: the title at the top; at the
// bottom the position, the time left, the timeline with its chapter ticks
// and credits mark, a hint line and the next item. It fades out while the
// video plays and lets pointer input through while hidden.
Item {
    id: root
    property var playback: null
    property int hideAfter: 4000
    property string title: "Ombla"
    property string subtitle: ""
    // Empty when nothing plays next.
    property string nextLabel: ""
    property bool together: false
    property bool othersBuffering: false
    readonly property alias overlay: tvState
    readonly property color amber: "#FFFFB53D"
    objectName: "tv-player-overlay"

    TvPlayerOverlayState {
        id: tvState
        playback: root.playback
        hideAfter: root.hideAfter
        together: root.together
        othersBuffering: root.othersBuffering
    }
    opacity: tvState.isVisible ? 1 : 0
    enabled: tvState.isVisible
    Behavior on opacity { NumberAnimation { duration: 220 } }

    // Top band. Its gradient stays dark down past the subtitle, so both
    // lines read over a bright picture.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 320
        gradient: Gradient {
            GradientStop { position: 0; color: "#E6000000" }
            GradientStop { position: 0.55; color: "#8C000000" }
            GradientStop { position: 1; color: "transparent" }
        }
    }
    Column {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 80
        anchors.topMargin: 60
        spacing: 8
        Text {
            objectName: "tv-player-title"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.pixelSize: 56
            font.bold: true
        }
        Text {
            visible: root.subtitle !== ""
            width: parent.width
            text: root.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#FFB8AFAA"
            font.pixelSize: 32
        }
    }

    KitIcon {
        objectName: "tv-player-paused"
        anchors.centerIn: parent
        visible: tvState.showPause
        name: "pause"
        size: 160
        color: "#E6FFFFFF"
    }

    // Bottom band. Dark from above the position row down, so the grey
    // time left and hint read over a bright picture.
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 460
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 0.35; color: "#99000000" }
            GradientStop { position: 1; color: "#F2000000" }
        }
    }
    Column {
        id: bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 80
        anchors.bottomMargin: 60
        spacing: 18

        Item {
            width: parent.width
            height: 56
            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 18
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: tvState.playing ? "play_arrow" : "pause"
                    size: 48
                    color: "white"
                }
                Text {
                    objectName: "tv-player-position"
                    anchors.verticalCenter: parent.verticalCenter
                    text: tvState.positionText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 44
                }
                Text {
                    objectName: "tv-player-delta"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tvState.scrubbing
                    text: tvState.deltaText
                    textFormat: Text.PlainText
                    color: root.amber
                    font.pixelSize: 36
                }
            }
            Text {
                objectName: "tv-player-left"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: tvState.durationS > 0
                text: tvState.leftText
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 30
            }
        }

        // The timeline: track, credits region, played part, scrub span,
        // chapter ticks, credits mark and knob.
        Item {
            id: timeline
            objectName: "tv-player-timeline"
            width: parent.width
            height: 64
            Rectangle {
                y: 25
                width: parent.width
                height: 14
                radius: 7
                color: "#40FFFFFF"
            }
            Rectangle {
                objectName: "tv-player-credits"
                visible: tvState.creditsAt >= 0
                x: Math.max(tvState.creditsAt, 0) * timeline.width
                y: 25
                width: timeline.width - x
                height: 14
                radius: 7
                color: Qt.rgba(1, 0.71, 0.24, 1 / 3)
            }
            Rectangle {
                y: 25
                width: tvState.playedAt * timeline.width
                height: 14
                radius: 7
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0; color: Qt.darker(Theme.accent, 1.2) }
                    GradientStop { position: 1; color: Qt.lighter(Theme.accent, 1.2) }
                }
            }
            Rectangle {
                objectName: "tv-player-span"
                visible: tvState.scrubbing
                x: Math.min(tvState.playedAt, Math.max(tvState.targetAt, 0)) * timeline.width
                y: 25
                width: Math.abs(Math.max(tvState.targetAt, 0) - tvState.playedAt) * timeline.width
                height: 14
                color: "#99FFFFFF"
            }
            Repeater {
                model: tvState.ticks
                Rectangle {
                    required property real modelData
                    x: modelData * timeline.width - 2
                    y: 19
                    width: 4
                    height: 26
                    color: "#CCFFFFFF"
                }
            }
            Rectangle {
                visible: tvState.creditsAt >= 0
                x: Math.max(tvState.creditsAt, 0) * timeline.width - 3
                y: 15
                width: 6
                height: 34
                color: root.amber
            }
            Text {
                visible: tvState.creditsAt >= 0
                x: Math.min(Math.max(tvState.creditsAt, 0) * timeline.width + 12, timeline.width - 140)
                y: 43
                text: "Credits"
                textFormat: Text.PlainText
                color: root.amber
                font.pixelSize: 22
            }
            Rectangle {
                x: tvState.knobAt * timeline.width - 18 + 3
                y: 17
                width: 36
                height: 36
                radius: 18
                color: "#66000000"
            }
            Rectangle {
                objectName: "tv-player-knob"
                readonly property real at: tvState.knobAt
                x: at * timeline.width - 18
                y: 14
                width: 36
                height: 36
                radius: 18
                color: "white"
                border.width: 5
                border.color: tvState.scrubbing ? root.amber : "white"
            }
        }

        Item {
            width: parent.width
            height: 48
            Text {
                objectName: "tv-player-hint"
                anchors.left: parent.left
                anchors.right: nextPill.visible ? nextPill.left : parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                text: tvState.hint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: "#FFB8AFAA"
                font.pixelSize: 26
            }
            Rectangle {
                id: nextPill
                objectName: "tv-player-next"
                visible: root.nextLabel !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(640, nextRow.implicitWidth + 40)
                height: 48
                radius: 24
                color: "#33FFFFFF"
                Row {
                    id: nextRow
                    x: 20
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    KitIcon { name: "skip_next"; size: 28; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        width: Math.min(implicitWidth, 640 - 40 - 36)
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Next: " + root.nextLabel
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: "white"
                        font.pixelSize: 24
                    }
                }
            }
        }
    }
}
