import QtQuick
import Ombla

// The title page's way into a new session for the file the page would
// play: with the file downloaded the people picker opens at once, else the
// "Download it first" dialog comes first. A session on this very title and
// episode opens its lobby instead of making a second one.
Item {
    id: button
    property var detail: null
    property var file: null
    property var episode: null

    readonly property bool busy: flow.busy

    width: 44
    height: 44

    WatchTogetherFlow {
        id: flow
        detail: button.detail
        file: button.file
        episode: button.episode
        onLobbyWanted: button._openLobby()
        onFailed: function(message) {
            var host = CardRules.lookUp(button, "snackHost")
            if (host)
                host.show(message, 0)
        }
    }

    function _openLobby() {
        var router = CardRules.lookUp(button, "router")
        if (router)
            router.push("/together")
    }
    function tap() {
        if (flow.hasFile()) {
            start()
            return
        }
        needs.ask(function(answer) {
            if (answer === true)
                button.start()
        })
    }
    function start() {
        if (flow.inThisSession()) {
            _openLobby()
            return
        }
        picker.pick(function(audience) {
            if (audience)
                flow.start(audience)
        })
    }

    CircleIconButton {
        objectName: "watch-together"
        anchors.fill: parent
        size: 44
        icon: "people"
        tooltip: "Watch together"
        filled: false
        action: button.busy ? null : button.tap
        iconWidget: button.busy ? spinner : null
    }
    Component {
        id: spinner
        ProgressRing {
            objectName: "watch-together-busy"
            width: 18
            height: 18
            strokeWidth: 2.2
            spinning: true
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 1000
                loops: Animation.Infinite
            }
        }
    }

    NeedsDownloadDialog {
        id: needs
        detail: button.detail
        file: button.file
        episode: button.episode
        text: flow.dialogText
        origin: button
    }
    AudiencePicker { id: picker }
}
