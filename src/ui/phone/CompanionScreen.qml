import QtQuick
import QtQuick.Controls
import Ombla

// What one other device of the account plays: its title, a seek bar, the
// controls while it listens, and the watch-together panel when it plays in
// a session. Once it stops, the last item stays in the stopped form.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "CompanionScreen"
    readonly property Flickable pageFlickable: body
    readonly property alias follow: follow
    readonly property var item: follow.item
    readonly property bool controllable: item ? item.controllable : false
    readonly property string togetherSession: follow.playing && item && item.sessionId ? item.sessionId : ""
    onTogetherSessionChanged: {
        together.active = false
        together.active = togetherSession !== ""
    }

    CompanionFollow {
        id: follow
        device: screen.route && screen.route.args && screen.route.args.device !== undefined
                ? screen.route.args.device : 0
        Component.onCompleted: reload()
    }

    function back() {
        if (!router)
            return
        if (router.canPop())
            router.pop()
        else
            router.go("/")
    }

    Rectangle { objectName: "companion-screen"; anchors.fill: parent; color: Theme.background }

    Row {
        id: topBar
        x: 8
        y: 76
        width: parent.width - 16
        height: 48
        spacing: 4
        KitIconButton {
            objectName: "companion-back"
            anchors.verticalCenter: parent.verticalCenter
            icon: "arrow_back"
            tooltip: "Back"
            size: 44
            action: function() { screen.back() }
        }
        Label {
            objectName: "companion-heading"
            width: parent.width - 48
            anchors.verticalCenter: parent.verticalCenter
            text: follow.heading
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    EmptyState {
        objectName: "companion-empty"
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !follow.hasItem
        icon: "tv_off"
        title: "Nothing is playing on your other devices"
    }

    Flickable {
        id: body
        anchors.top: topBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: follow.hasItem
        contentHeight: column.height + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 20
            y: 8
            width: body.width - 40
            spacing: 14

            Label {
                objectName: "companion-stopped"
                visible: !follow.playing
                text: "It stopped playing."
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }

            // _Header
            Row {
                width: parent.width
                spacing: 16
                ArtView {
                    width: 96
                    height: 144
                    path: screen.item && screen.item.posterUrl ? screen.item.posterUrl : ""
                    artWidth: 185
                    seed: screen.item ? screen.item.titleId : undefined
                }
                Column {
                    width: parent.width - 96 - 16
                    spacing: 6
                    Row {
                        width: parent.width
                        spacing: 6
                        KitIcon {
                            name: screen.item && screen.item.tvMode ? "tv" : "laptop"
                            size: 16
                            color: "#FFB8AFAA"
                        }
                        Label {
                            id: lead
                            text: "Now watching on "
                            color: "#FFB8AFAA"
                            font.pixelSize: 13
                        }
                        Label {
                            width: Math.max(0, parent.width - lead.width - 22)
                            text: screen.item ? screen.item.deviceName : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.accent
                            font.pixelSize: 13
                        }
                    }
                    Label {
                        objectName: "companion-title"
                        width: parent.width
                        wrapMode: Text.WordWrap
                        text: screen.item ? screen.item.title : ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 24
                        font.weight: Font.Bold
                    }
                    Label {
                        visible: screen.item ? screen.item.episodeLabel !== undefined : false
                        text: screen.item && screen.item.episodeLabel ? screen.item.episodeLabel : ""
                        textFormat: Text.PlainText
                        color: "#FFB8AFAA"
                        font.pixelSize: 14
                    }
                    Label {
                        objectName: "companion-state"
                        text: screen.item && screen.item.paused ? "Paused" : "Playing"
                        color: "#FFB8AFAA"
                        font.pixelSize: 14
                    }
                    Button {
                        objectName: "companion-about"
                        visible: screen.item ? screen.item.titleId > 0 : false
                        flat: true
                        text: "About this title"
                        onClicked: if (screen.router) screen.router.push("/title/" + screen.item.titleId)
                    }
                }
            }

            // _Progress
            Column {
                width: parent.width
                spacing: 4
                Slider {
                    id: seek
                    objectName: "companion-seek"
                    width: parent.width
                    padding: 0
                    height: 24
                    enabled: follow.progress.enabled === true
                    from: 0
                    to: follow.progress.to || 1
                    value: follow.progress.value || 0
                    onMoved: follow.drag(value)
                    onPressedChanged: if (!pressed && enabled) follow.release(value)
                }
                Item {
                    width: parent.width
                    height: 16
                    Label {
                        objectName: "companion-time-left"
                        text: follow.progress.left || ""
                        color: "#FFB8AFAA"
                        font.pixelSize: 12
                    }
                    Label {
                        objectName: "companion-time-right"
                        anchors.right: parent.right
                        text: follow.progress.right || ""
                        color: "#FFB8AFAA"
                        font.pixelSize: 12
                    }
                }
            }

            // _Controls
            Row {
                objectName: "companion-controls"
                visible: follow.playing && screen.controllable
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 14
                KitIconButton {
                    objectName: "companion-subtitles"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "subtitles"; tooltip: "Subtitles"; size: 44
                    action: function() { follow.send({ action: "track", kind: "sub" }) }
                }
                KitIconButton {
                    objectName: "companion-back-10"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "replay_10"; tooltip: "Back 10 seconds"; size: 52
                    action: function() { follow.send({ action: "seek", delta_s: -10 }) }
                }
                Rectangle {
                    objectName: "companion-toggle"
                    readonly property string tooltip: screen.item && screen.item.paused ? "Play" : "Pause"
                    width: 68
                    height: 68
                    radius: 34
                    color: Theme.accent
                    Accessible.role: Accessible.Button
                    Accessible.name: tooltip
                    KitIcon {
                        anchors.centerIn: parent
                        name: screen.item && screen.item.paused ? "play_arrow" : "pause"
                        size: 36
                        color: "#FF0B0809"
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: follow.send({ action: "toggle" })
                    }
                }
                KitIconButton {
                    objectName: "companion-forward-10"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "forward_10"; tooltip: "Forward 10 seconds"; size: 52
                    action: function() { follow.send({ action: "seek", delta_s: 10 }) }
                }
                KitIconButton {
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "audiotrack"; tooltip: "Audio"; size: 44
                    action: function() { follow.send({ action: "track", kind: "audio" }) }
                }
            }
            Label {
                objectName: "companion-not-listening"
                visible: follow.playing && !screen.controllable
                width: parent.width
                wrapMode: Text.WordWrap
                text: "That device isn't listening right now, so the controls are off."
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Label {
                objectName: "companion-error"
                visible: follow.error !== ""
                width: parent.width
                wrapMode: Text.WordWrap
                text: follow.error
                textFormat: Text.PlainText
                color: "#FFFF5A5F"
                font.pixelSize: 14
            }

            // The panel lives while the device plays in a session; a new
            // session makes a new panel, which loads its chat afresh.
            Loader {
                id: together
                objectName: "companion-together-host"
                width: parent.width
                active: false
                sourceComponent: CompanionTogetherPanel {
                    width: together.width
                    session: screen.item
                    sessionId: screen.togetherSession
                    position: follow.position
                }
            }
        }
    }
}
