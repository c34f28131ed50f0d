import QtQuick
import QtQuick.Controls
import Ombla

// The full-window player of /play/:fileId: the video, the controls (or
// the TV overlay), the credits and up-next offers, the chips and the
// resume prompt; or the message of a file that cannot play with a way
// back. Every key goes to the screen's key table.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "PlayerScreen"

    readonly property var args: route && route.args ? route.args : ({})

    PlayerScreenState {
        id: player
        onFocusPlayer: stack.forceActiveFocus()
    }
    readonly property var sessionPart: player.session
    readonly property bool inSession: sessionPart !== null && sessionPart.inSession

    // The session menu's entries for the control bar, each with its tap.
    function _menu(items) {
        var out = []
        for (var i = 0; i < items.length; ++i) {
            var item = items[i]
            out.push({ icon: item.icon, label: item.label, shortcut: item.shortcut,
                       unread: item.unread, onTap: screen._menuTap(item.id) })
        }
        return out
    }
    function _menuTap(id) { return function() { screen.sessionPart.menuPick(id) } }

    Connections {
        target: screen.sessionPart
        function onPickIntermission() {
            intermissionPicker.pick(function(minutes) {
                screen.sessionPart.intermissionPicked(minutes === undefined ? 0 : minutes)
            })
        }
        function onPickSwitch(excludeTitleId) { switchPicker.currentTitleId = excludeTitleId; switchPicker.open() }
        function onFocusChat() {
            Qt.callLater(function() {
                if (screen.sessionPart && (screen.sessionPart.chatOpen || screen.sessionPart.drawerOpen)
                        && togetherLayers.chatField)
                    togetherLayers.chatField.forceActiveFocus()
            })
        }
    }

    // The page hands the route over after the screen is made: the player
    // opens once it is there.
    function _open() {
        if (!screen.route || !screen.route.args || screen.route.args.mediaFileId === undefined)
            return
        var args = screen.route.args
        player.mediaFileId = args.mediaFileId
        player.start = args.start
        player.together = args.together === true
        player.router = screen.router
        player.initState()
        player.buildVideo(videoHost)
        if (player.hasPlayer)
            stack.forceActiveFocus()
        else
            failed.forceActiveFocus()
    }
    onRouteChanged: _open()
    Component.onCompleted: _open()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    FocusScope {
        id: stack
        objectName: "player-stack"
        anchors.fill: parent
        visible: player.hasPlayer
        focus: player.hasPlayer
        Keys.onPressed: function(event) {
            event.accepted = player.onKey(event.key, event.modifiers, event.isAutoRepeat, false)
        }
        Keys.onReleased: function(event) {
            event.accepted = player.onKey(event.key, event.modifiers, event.isAutoRepeat, true)
        }

        // 1. The video, in a layer of its own.
        Item {
            id: videoHost
            objectName: "player-video"
            anchors.fill: parent
            layer.enabled: false
        }

        // 2. The controls, or the TV overlay; neither under the prompt.
        Loader {
            id: controlsLoader
            objectName: "controls-host"
            anchors.fill: parent
            active: player.hasPlayer && !player.askResume && !player.tvMode
            onItemChanged: player.controls = item ? item.controlsState : null
            sourceComponent: PlayerControls {
                playback: player.playbackObject
                title: player.titleText
                subtitle: player.subtitleText
                backAction: function() { player.leave() }
                nextAction: player.hasNext ? function() { player.goNext() } : null
                nextLabel: player.nextLabel
                subtitleSize: player.subtitleSize
                subtitleSizeAction: function(size) { player.setSubtitleSize(size) }
                findSubtitlesAction: player.canFindSubtitles ? function() { player.findSubtitles() } : null
                toggleFullScreenAction: function() { player.setFullscreen(!player.fullscreen) }
                fullScreen: player.fullscreen
                tracksChosenAction: function(audio, sub) { player.rememberTrackIds(audio, sub) }
                hideAfter: 3000
                playPauseAction: function() { player.playPause() }
                seekAction: function(ms) { player.seekTo(ms) }
                skipAction: function(ms) { player.skipBy(ms) }
                reactAction: screen.inSession ? function() { screen.sessionPart.toggleTray() } : null
                reacting: screen.inSession && screen.sessionPart.trayOpen
                chatUnread: screen.inSession && screen.sessionPart.chatUnread
                togetherItems: screen.inSession ? screen._menu(screen.sessionPart.menuItems) : null
                canAct: function() { return !screen.inSession || screen.sessionPart.canAct }
            }
        }
        Loader {
            objectName: "tv-overlay-host"
            anchors.fill: parent
            active: player.hasPlayer && !player.askResume && player.tvMode
            onItemChanged: player.tvOverlay = item ? item.overlay : null
            sourceComponent: TvPlayerOverlay {
                playback: player.playbackObject
                hideAfter: 4000
                title: player.titleText !== "" ? player.titleText : "Ombla"
                subtitle: player.subtitleText
                nextLabel: screen.inSession ? "" : player.upNextLabel
                together: screen.inSession
                othersBuffering: screen.inSession && screen.sessionPart.waitShows
            }
        }

        // 3. Skip credits; in TV mode not while the up-next card counts.
        Loader {
            active: player.showSkipCredits && !(player.tvMode && player.upNextShows)
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 130
            sourceComponent: SkipCreditsButton {
                label: screen.inSession ? screen.sessionPart.creditsLabel : null
                pressedAction: function() { player.skipCredits() }
            }
        }

        // 4. The hold chip.
        PlayerChip {
            objectName: "player-hold-chip"
            visible: player.holdChip
            spinning: true
            text: "Downloading… it carries on in a moment"
        }

        // 6. The resume prompt over a dimmed picture.
        Rectangle {
            objectName: "resume-layer"
            anchors.fill: parent
            visible: player.askResume
            color: "#99000000"
            MouseArea { anchors.fill: parent }
            ResumePrompt {
                anchors.centerIn: parent
                title: player.resumeTitle
                position: player.resumeAtMs
                resumeAction: function() { player.resume(true) }
                startOverAction: function() { player.resume(false) }
            }
        }

        // 7. Up next.
        Loader {
            active: player.upNextShows && player.tvMode
            anchors.right: parent.right
            anchors.rightMargin: 96
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 330
            sourceComponent: TvUpNextCard {
                label: player.upNextLabel
                image: player.upNextImage
                seed: player.upNextSeed
                secondsLeft: player.countdown
                total: 10
            }
        }
        Loader {
            active: player.upNextShows && !player.tvMode
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 140
            sourceComponent: NextEpisodeCountdown {
                label: player.upNextLabel
                secondsLeft: player.countdown
                total: 10
                playAction: function() { player.goNext() }
                dismissAction: function() { player.dismissUpNext() }
            }
        }

        // 8. The centre toast.
        PlayerChip {
            objectName: "player-toast"
            fontSize: 18
            visible: player.toastText !== ""
            text: player.toastText
        }

        // The online subtitle search, over everything.
        Loader {
            objectName: "find-subtitles-host"
            active: player.subtitleSearch !== null
            sourceComponent: FindSubtitlesDialog {
                search: player.subtitleSearch
                Component.onCompleted: open()
            }
        }

        // 9. The partial-file chip.
        PlayerChip {
            objectName: "player-partial-chip"
            visible: player.partialChip
            text: "Still downloading, playing what’s ready"
        }

        // 10. What a watch-together session shows over all of it.
        PlayerTogetherLayers {
            id: togetherLayers
            anchors.fill: parent
            session: screen.sessionPart
            tvMode: player.tvMode
            titleText: player.titleText
            controlsVisible: controlsLoader.item ? controlsLoader.item.controlsState.isVisible : false
        }
    }

    IntermissionPicker { id: intermissionPicker }

    // Asking before my reactions on this title are deleted for everyone.
    // The session part holds the question; the dialog answers it once,
    // whichever way it closes (Cancel, Escape and a tap beside it say no).
    ConfirmAction { id: clearConfirm }
    readonly property var clearQuestion: sessionPart ? sessionPart.confirmClear : undefined
    onClearQuestionChanged: {
        var q = clearQuestion
        if (q !== undefined && !clearConfirm.visible) {
            clearConfirm.ask(q.yes, q.body, q.title, true, function(yes) {
                if (screen.sessionPart)
                    screen.sessionPart.answerClear(yes)
            })
        } else if (q === undefined && clearConfirm.visible) {
            clearConfirm.close()
        }
    }

    // Suggesting another title to the others.
    SwitchPicker {
        id: switchPicker
        parent: Overlay.overlay
        anchors.centerIn: parent
        onChosen: function(choice) {
            if (screen.sessionPart)
                screen.sessionPart.switchPicked(choice.titleId, choice.name)
        }
        onDismissed: {
            if (screen.sessionPart)
                screen.sessionPart.switchPicked(0, "")
        }
    }

    FocusScope {
        id: failed
        objectName: "player-failed"
        anchors.fill: parent
        visible: !player.hasPlayer
        focus: !player.hasPlayer
        Keys.onPressed: function(event) {
            event.accepted = player.onKey(event.key, event.modifiers, event.isAutoRepeat, false)
        }

        EmptyState {
            anchors.fill: parent
            icon: "movie"
            title: player.error !== "" ? player.error : "Nothing to play"
            action: Component {
                PrimaryButton {
                    objectName: "player-go-back"
                    label: "Go back"
                    action: function() { player.leave() }
                }
            }
        }
    }
}
