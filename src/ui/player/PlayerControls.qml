import QtQuick
import QtQuick.Controls
import Ombla

// The desktop player's controls over the video: the top bar with the way
// back and the title, the big play button, and the bottom bar with the
// seek bar, the buttons, the audio and subtitle panel and the session
// menu. The rules of showing, hiding and tapping are PlayerControlsState's;
// every command goes back to the screen through the actions.
Item {
    id: root
    property var playback: null
    property string title: ""
    property string subtitle: ""
    property var backAction: null
    property var nextAction: null
    property string nextLabel: ""
    property string subtitleSize: "m"
    property var subtitleSizeAction: null
    property var findSubtitlesAction: null
    property var toggleFullScreenAction: null
    property bool fullScreen: false
    property var tracksChosenAction: null
    property int hideAfter: 3000
    property var playPauseAction: null
    property var seekAction: null
    property var skipAction: null
    property var reactAction: null
    property bool reacting: false
    property bool chatUnread: false
    property var togetherItems: null
    property var visibilityAction: null
    property var canAct: null
    readonly property alias controlsState: controls
    readonly property bool narrow: width < 600
    objectName: "player-controls"

    function _call(fn) {
        if (typeof fn === "function")
            fn.apply(null, Array.prototype.slice.call(arguments, 1))
    }
    function _canAct() {
        return typeof root.canAct === "function" ? root.canAct() : true
    }

    PlayerControlsState {
        id: controls
        playback: root.playback
        hideAfter: root.hideAfter
        onPlayPauseRequested: root._call(root.playPauseAction)
        onSkipRequested: function(ms) { root._call(root.skipAction, ms) }
        onSeekRequested: function(ms) { root._call(root.seekAction, ms) }
        onToggleFullScreenRequested: root._call(root.toggleFullScreenAction)
        onTracksChosen: function(audio, sub) { root._call(root.tracksChosenAction, audio, sub) }
        onVisibilityReported: function(v) { root._call(root.visibilityAction, v) }
    }

    // The video's tap target: under the bar, and live while it is hidden.
    // A single tap waits out the double-tap time, so a double tap is one
    // gesture and never also a play and a pause.
    MouseArea {
        id: tapTarget
        objectName: "player-tap-target"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: controls.isVisible ? Qt.ArrowCursor : Qt.BlankCursor
        onPositionChanged: controls.poke()
        onClicked: singleTap.restart()
        onDoubleClicked: function(m) {
            singleTap.stop()
            controls.doubleTapDown(m.x)
            controls.doubleTap(root.width, root._canAct())
        }
        SchedulerTimer {
            id: singleTap
            objectName: "single-tap-timer"
            interval: 300
            onTriggered: controls.tap(root.width, root._canAct())
        }
    }

    Item {
        id: bar
        objectName: "player-bar"
        anchors.fill: parent
        opacity: controls.isVisible ? 1 : 0
        enabled: controls.isVisible
        Behavior on opacity { NumberAnimation { duration: 250 } }

        Rectangle {
            id: top
            anchors.left: parent.left
            anchors.right: parent.right
            height: 110
            gradient: Gradient {
                GradientStop { position: 0; color: "#CC000000" }
                GradientStop { position: 1; color: "transparent" }
            }
            Row {
                x: 24
                y: 22
                spacing: 14
                IconBtn {
                    objectName: "controls-back"
                    size: 34
                    icon: "arrow_back"
                    tooltip: "Back (Esc)"
                    action: root.backAction
                }
                Column {
                    width: top.width - 140
                    Text {
                        width: parent.width
                        text: root.title
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 20
                        font.bold: true
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    Text {
                        width: parent.width
                        visible: root.subtitle !== ""
                        text: root.subtitle
                        textFormat: Text.PlainText
                        color: "#FFB0B0B0"
                        font.pixelSize: 15
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }

        BusyIndicator {
            anchors.centerIn: parent
            width: 64
            height: 64
            visible: controls.buffering
            running: visible
        }
        IconBtn {
            objectName: "controls-centre-play"
            anchors.centerIn: parent
            visible: !controls.buffering
            size: 84
            plate: "#66000000"
            icon: controls.playing ? "pause" : "play_arrow"
            tooltip: controls.playing ? "Pause (Space)" : "Play (Space)"
            action: function() { root._call(root.playPauseAction); controls.poke() }
        }

        Rectangle {
            id: bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 130
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: "#CC000000" }
            }
            Item {
                id: scrubRow
                x: 24
                y: 40
                width: parent.width - 48
                height: 28
                Scrubber {
                    anchors.left: parent.left
                    anchors.right: remaining.left
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    position: controls.positionMs
                    duration: controls.durationMs
                    seekAction: function(ms) { controls.seek(ms) }
                }
                Text {
                    id: remaining
                    objectName: "controls-remaining"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: controls.remainingText
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                }
            }
            EndsAt {
                objectName: "controls-ends-at"
                visible: root.width >= 760 && clock !== ""
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.verticalCenter: buttons.verticalCenter
                remainingMs: controls.remainingMs
                label: "Ends at"
                enabled: false
            }
            Row {
                id: buttons
                objectName: "controls-buttons"
                x: 24
                y: 80
                width: parent.width - 48
                height: 36
                spacing: 14
                IconBtn {
                    objectName: "controls-play"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 36
                    icon: controls.playing ? "pause" : "play_arrow"
                    tooltip: controls.playing ? "Pause (Space)" : "Play (Space)"
                    action: function() { root._call(root.playPauseAction) }
                }
                IconBtn {
                    objectName: "controls-back10"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "replay_10"
                    tooltip: "Back 10 seconds (←)"
                    action: function() { controls.skip(-10000) }
                }
                IconBtn {
                    objectName: "controls-forward10"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "forward_10"
                    tooltip: "Forward 10 seconds (→)"
                    action: function() { controls.skip(10000) }
                }
                VolumeControl {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !root.narrow
                    controls: controls
                }
                Text {
                    objectName: "controls-time"
                    anchors.verticalCenter: parent.verticalCenter
                    text: controls.timeText
                    textFormat: Text.PlainText
                    color: "#FFB0B0B0"
                    font.pixelSize: 13
                }
            }
            Row {
                id: rightButtons
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: buttons.verticalCenter
                spacing: 14
                IconBtn {
                    objectName: "controls-next"
                    visible: typeof root.nextAction === "function"
                    icon: "skip_next"
                    tooltip: root.nextLabel !== "" ? root.nextLabel : "Next episode (N)"
                    action: root.nextAction
                }
                Item {
                    visible: root.togetherItems !== null && root.togetherItems !== undefined
                    width: together.width
                    height: together.height
                    IconBtn {
                        id: together
                        objectName: "controls-together"
                        icon: "people"
                        tooltip: "Together"
                        active: controls.menuOpen
                        action: function() { controls.toggleTogetherMenu() }
                    }
                    UnreadDot {
                        visible: root.chatUnread
                        anchors.right: parent.right
                        anchors.top: parent.top
                    }
                }
                IconBtn {
                    objectName: "controls-react"
                    visible: typeof root.reactAction === "function" && !root.togetherItems
                    icon: "insert_emoticon"
                    tooltip: "React (R)"
                    active: root.reacting
                    action: root.reactAction
                }
                IconBtn {
                    objectName: "controls-tracks"
                    icon: "subtitles"
                    tooltip: "Audio & Subtitles"
                    active: controls.panelOpen
                    action: function() { controls.togglePanel() }
                }
                IconBtn {
                    objectName: "controls-fullscreen"
                    icon: root.fullScreen ? "fullscreen_exit" : "fullscreen"
                    tooltip: root.fullScreen ? "Exit full screen (F)" : "Full screen (F)"
                    action: root.toggleFullScreenAction
                }
            }
        }

        // Both popups sit in the same place; the panel over the menu.
        Loader {
            objectName: "together-menu-host"
            active: controls.menuOpen && !!root.togetherItems
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 110
            z: 1
            sourceComponent: TogetherMenu {
                items: root.togetherItems || []
                pickAction: function(item) {
                    controls.toggleTogetherMenu()
                    if (item && typeof item.onTap === "function")
                        item.onTap()
                }
            }
        }
        Loader {
            objectName: "panel-host"
            active: controls.panelOpen
            anchors.right: parent.right
            anchors.rightMargin: 28
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 110
            z: 2
            sourceComponent: AudioSubtitlePanel {
                audioTracks: controls.audioTracks
                subtitleTracks: controls.subtitleTracks
                subtitleSize: root.subtitleSize
                audioAction: function(id) { controls.chooseAudio(id) }
                subtitleAction: function(id) { controls.chooseSubtitle(id) }
                subtitleSizeAction: root.subtitleSizeAction
                findOnlineAction: typeof root.findSubtitlesAction === "function"
                                  ? function() { controls.togglePanel(); root.findSubtitlesAction() }
                                  : null
            }
        }
    }
}
