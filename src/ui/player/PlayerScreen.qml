import QtQuick
import QtQuick.Controls
import Ombla

// The full-window player of /play/:fileId: the video with its chips, or
// the message of a file that cannot play with a way back.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "PlayerScreen"

    readonly property var args: route && route.args ? route.args : ({})

    PlayerScreenState {
        id: player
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
        Keys.onEscapePressed: function(event) {
            if (player.fullscreen)
                player.setFullscreen(false)
            else
                player.leave()
            event.accepted = true
        }

        Item {
            id: videoHost
            objectName: "player-video"
            anchors.fill: parent
        }

        PlayerChip {
            objectName: "player-hold-chip"
            visible: player.holdChip
            spinning: true
            text: "Downloading… it carries on in a moment"
        }

        PlayerChip {
            objectName: "player-partial-chip"
            visible: player.partialChip
            text: "Still downloading, playing what’s ready"
        }

        PlayerChip {
            id: toast
            objectName: "player-toast"
            visible: false
            text: ""
            Timer {
                id: toastTimer
                interval: 2000
                onTriggered: toast.visible = false
            }
            Connections {
                target: player
                function onToast(text) {
                    toast.text = text
                    toast.visible = true
                    toastTimer.restart()
                }
            }
        }
    }

    FocusScope {
        id: failed
        objectName: "player-failed"
        anchors.fill: parent
        visible: !player.hasPlayer
        focus: !player.hasPlayer
        Keys.onEscapePressed: function(event) { player.leave(); event.accepted = true }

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
