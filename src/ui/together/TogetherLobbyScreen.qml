import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// Where the people of a watch-together session gather before the title
// starts: what will be watched, who is there, the status, the streaming
// notes, getting ready or the download, the chat and leaving. Every rule
// is the lobby controller's; this is a plain view of it.
FocusScope {
    id: screen
    objectName: "TogetherLobbyScreen"
    property var route: ({})
    property var router: null
    readonly property var args: route && route.args ? route.args : ({})
    property Item snackHost: snack
    focus: true

    LobbyController {
        id: lobby
        page: screen
        router: screen.router
        fromDate: screen.args.fromDate === true
    }
    Component.onCompleted: {
        lobby.start()
        screen.forceActiveFocus()
    }
    Component.onDestruction: lobby.stop()

    Keys.onPressed: function(event) {
        if (lobby.keyPressed(event.key))
            event.accepted = true
    }

    Rectangle { anchors.fill: parent; color: "black" }

    // No session: ended, left, refused, or never there.
    Column {
        objectName: "lobby-empty"
        visible: !lobby.hasSession
        anchors.centerIn: parent
        spacing: 14
        KitIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "people"
            size: 56
            color: "#99FFFFFF"
        }
        Text {
            objectName: "lobby-empty-title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: lobby.emptyTitle
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 26
            font.weight: Font.Bold
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Start Watch Together from a title page."
            color: "#B3FFFFFF"
            font.pixelSize: 15
        }
        PrimaryButton {
            objectName: "lobby-go-back"
            anchors.horizontalCenter: parent.horizontalCenter
            label: "Go back"
            action: function() {
                if (!screen.router)
                    return
                if (screen.router.canPop())
                    screen.router.pop()
                else
                    screen.router.go("/")
            }
        }
    }

    Item {
        id: room
        objectName: "lobby-room"
        anchors.fill: parent
        visible: lobby.hasSession

        // 1. The title's art, blurred and drifting.
        LobbyDriftingBackdrop {
            anchors.fill: parent
            path: lobby.backdrop
            seed: lobby.titleCard ? lobby.titleCard.id : undefined
        }
        // 2. A shade from a dark centre to an almost black edge.
        RadialGradient {
            anchors.fill: parent
            horizontalRadius: 1.1 * Math.max(width, height) / 2
            verticalRadius: horizontalRadius
            gradient: Gradient {
                GradientStop { position: 0; color: "#66000000" }
                GradientStop { position: 1; color: "#EE000000" }
            }
        }
        // 3. The theme's lighting.
        TheaterLighting {
            anchors.fill: parent
            visible: lobby.themeId !== ""
            theme: lobby.themeId
        }

        // The top row.
        Item {
            id: topRow
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: 24
            height: 40
            OmblaButton {
                objectName: "lobby-leave"
                compact: true
                label: "Leave"
                icon: "close"
                fill: "transparent"
                hoverFill: "#26FFFFFF"
                foreground: "white"
                anchors.verticalCenter: parent.verticalCenter
                action: function() { lobby.leave() }
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                KitIcon { name: "people"; size: 20; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "WATCH TOGETHER"
                    color: "white"
                    font.pixelSize: 13
                    font.weight: Font.Bold
                    font.letterSpacing: 3
                }
                Text {
                    objectName: "lobby-theme"
                    visible: lobby.themeLabel !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: lobby.themeLabel
                    textFormat: Text.PlainText
                    color: lobby.themeAccent !== "" ? lobby.themeAccent : "white"
                    font.pixelSize: 13
                    font.weight: Font.Bold
                }
                HostSettingsButton {
                    objectName: "host-settings-button"
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }

        // 4. The main column.
        Flickable {
            id: main
            anchors.top: topRow.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            contentWidth: width
            contentHeight: Math.max(height, column.implicitHeight + 40)
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: column
                width: Math.min(main.width - 48, 960)
                x: (main.width - width) / 2
                y: Math.max(20, (main.contentHeight - implicitHeight) / 2 - 40)
                spacing: 18

                // The logo fades up into place.
                Item {
                    id: logoBox
                    objectName: "lobby-fade-up"
                    width: parent.width
                    height: logo.height
                    property real rise: 0
                    opacity: rise
                    transform: Translate { y: 20 * (1 - logoBox.rise) }
                    NumberAnimation on rise { from: 0; to: 1; duration: 700; easing.type: Easing.OutCubic }
                    TitleLogo {
                        id: logo
                        anchors.horizontalCenter: parent.horizontalCenter
                        titleCard: lobby.titleCard
                        maxWidth: 420
                        maxHeight: 130
                        fontSize: 44
                        logoWidth: 780
                    }
                }
                // A new episode brings its still in afresh.
                Loader {
                    id: still
                    readonly property string key: lobby.episodeStill !== "" && lobby.session
                                                  ? "still-" + lobby.session.episodeId : ""
                    objectName: key
                    active: false
                    visible: active
                    anchors.horizontalCenter: parent.horizontalCenter
                    onKeyChanged: {
                        active = false
                        active = key !== ""
                    }
                    Component.onCompleted: active = key !== ""
                    sourceComponent: EpisodeStill {
                        path: lobby.episodeStill
                        seed: lobby.session ? lobby.session.episodeId : undefined
                    }
                }
                Text {
                    objectName: "lobby-episode-line"
                    visible: text !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: lobby.episodeLine
                    textFormat: Text.PlainText
                    color: "#CCFFFFFF"
                    font.pixelSize: 16
                }

                // The seats: two big ones joined by the link, or the strip.
                Row {
                    objectName: "lobby-seats"
                    visible: !lobby.useStrip && lobby.seats.length > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 12
                    LobbySeatSlot {
                        id: firstSeat
                        seat: lobby.seats.length > 0 ? lobby.seats[0] : ({})
                        couches: lobby.session ? lobby.session.couches : []
                        seatsOn: lobby.seatsOn
                        seatTheme: lobby.themeId
                    }
                    // In line with the avatars, on plush seats or without.
                    LobbyLink {
                        visible: lobby.seats.length === 2
                        active: lobby.linkActive
                        y: firstSeat.avatarTop + 55 - height / 2
                    }
                    LobbySeatSlot {
                        visible: lobby.seats.length === 2
                        active: visible
                        seat: lobby.seats.length === 2 ? lobby.seats[1] : ({})
                        couches: lobby.session ? lobby.session.couches : []
                        seatsOn: lobby.seatsOn
                        seatTheme: lobby.themeId
                    }
                }
                ParticipantStrip {
                    visible: lobby.useStrip
                    anchors.horizontalCenter: parent.horizontalCenter
                    participants: lobby.useStrip ? lobby.seats : []
                    couches: lobby.useStrip && lobby.session ? lobby.session.couches : []
                    myUserId: lobby.myId
                    hostId: lobby.session ? lobby.session.host.id : 0
                    maxWidth: 900
                }

                LobbyStatusLine {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: lobby.statusLine
                }
                LobbyStreamNotes {
                    anchors.horizontalCenter: parent.horizontalCenter
                    session: lobby.session
                    meId: lobby.myId
                    startNowAction: function() { lobby.startNow() }
                }
                LobbyNeedsFile {
                    visible: lobby.isParticipant && !lobby.hasCopy
                    anchors.horizontalCenter: parent.horizontalCenter
                    job: lobby.myJob
                    downloadAction: function() { lobby.download() }
                }
                LobbyReadyButton {
                    visible: lobby.isParticipant && lobby.hasCopy
                    anchors.horizontalCenter: parent.horizontalCenter
                    ready: lobby.myReady
                    busy: lobby.busy
                    toggle: function() { lobby.toggleReady() }
                }
                LocalVersionNote {
                    visible: lobby.isParticipant && lobby.hasCopy && lobby.localVersion
                    anchors.horizontalCenter: parent.horizontalCenter
                    maxWidth: column.width
                }
            }
        }

        // 5. The lobby chat, bottom left.
        LobbyChat {
            id: chat
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.margins: 24
            myId: lobby.myId
        }
        // 6. The prediction card, bottom right, with predictions on.
        Loader {
            objectName: "lobby-prediction"
            active: lobby.predictionsOn
            visible: active
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            sourceComponent: PredictionCard { userId: lobby.myId }
        }
        // 7. The greeting of a started movie date.
        Loader {
            active: lobby.fromDate
            anchors.horizontalCenter: parent.horizontalCenter
            y: 70
            sourceComponent: DateStartingToast { heart: lobby.heartText }
        }
    }

    SnackHost { id: snack }
}
