import QtQuick
import QtQuick.Controls
import Ombla

// What a watch-together session shows over the video, bottom to top, each
// layer keyed by its objectName. Plain views of the session part's values
// that call its callbacks; the session views replace them one by one.
Item {
    id: root
    property var session: null
    property bool tvMode: false
    property bool controlsVisible: false
    property string titleText: ""
    readonly property bool inSession: session !== null && session.inSession
    readonly property Item chatField: chat.chatField
    property double now: 0
    objectName: "together-layers"

    Timer {
        // The server clock for countdowns and the curtain.
        interval: 100
        repeat: true
        running: root.inSession
        triggeredOnStart: true
        onTriggered: root.now = root.session.serverNow()
    }

    function _say(user) { return user && user.name ? user.name : "Someone" }

    // 1. Floating reactions.
    Column {
        objectName: "layer-floats"
        visible: root.inSession
        anchors.right: parent.right
        anchors.rightMargin: 120
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 200
        Repeater {
            model: root.session ? root.session.floats : []
            delegate: Text {
                required property var modelData
                text: modelData.emoji + " " + modelData.name
                textFormat: Text.PlainText
                font.pixelSize: 30
                color: "white"
            }
        }
    }

    // 2. Big reactions.
    Item {
        objectName: "layer-big-reactions"
        anchors.fill: parent
        visible: root.inSession
        Repeater {
            model: root.session ? root.session.bigs : []
            delegate: Text {
                required property var modelData
                anchors.centerIn: parent
                text: modelData.emoji + " " + modelData.name
                textFormat: Text.PlainText
                font.pixelSize: 96
            }
        }
    }

    // 3. The tray or the soundboard, bottom right.
    Rectangle {
        objectName: root.session && root.session.trayOpen ? "reaction-tray" : "soundboard"
        visible: root.inSession && (root.session.trayOpen || root.session.soundsOpen)
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 104
        width: slot.width + 24
        height: slot.height + 24
        radius: 14
        color: "#E6181818"
        opacity: visible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 220 } }
        HoverHandler { onHoveredChanged: if (hovered && root.session) root.session.armTray() }
        Column {
            id: slot
            x: 12
            y: 12
            spacing: 8
            Row {
                visible: root.session !== null && root.session.trayOpen
                spacing: 6
                Repeater {
                    model: root.session ? root.session.trayItems : []
                    delegate: Button {
                        required property var modelData
                        required property int index
                        objectName: "tray-" + index
                        text: modelData
                        font.pixelSize: 22
                        onClicked: { root.session.react(modelData); root.session.armTray() }
                    }
                }
            }
            Row {
                visible: root.session !== null && root.session.trayOpen
                spacing: 6
                Repeater {
                    model: [["confetti", "🎉"], ["hearts", "💕"], ["spotlight", "🔦"]]
                    delegate: Button {
                        required property var modelData
                        objectName: "big-" + modelData[0]
                        text: modelData[1]
                        onClicked: root.session.bigReact(modelData[0])
                    }
                }
            }
            Column {
                visible: root.session !== null && root.session.soundsOpen
                spacing: 4
                Repeater {
                    model: root.session ? root.session.soundItems : []
                    delegate: Button {
                        required property var modelData
                        objectName: "sound-" + modelData.id
                        text: modelData.emoji + " " + modelData.name
                        onClicked: root.session.playSound(modelData.id)
                    }
                }
                Button {
                    objectName: "soundboard-close"
                    text: "Close"
                    onClicked: root.session.closeSounds()
                }
            }
        }
    }

    // 4. The session pill and the resync chip, top right.
    Column {
        objectName: "layer-pill"
        visible: root.inSession
        anchors.right: parent.right
        anchors.rightMargin: 28
        y: 20
        spacing: 10
        Rectangle {
            objectName: "together-pill"
            anchors.right: parent.right
            width: pillText.implicitWidth + 24
            height: 34
            radius: 17
            color: "#CC202020"
            Text {
                id: pillText
                anchors.centerIn: parent
                color: "white"
                textFormat: Text.PlainText
                text: {
                    var others = root.session ? root.session.othersJoined : []
                    var names = []
                    for (var i = 0; i < others.length; ++i)
                        names.push(root._say(others[i]))
                    return "👥 " + (names.length ? names.join(", ") : "Just you")
                }
            }
        }
        Button {
            objectName: "resync-chip"
            anchors.right: parent.right
            visible: root.inSession && root.session.outOfSync
            text: "Out of sync · Resync"
            onClicked: root.session.resync()
        }
    }

    // 5. The partner-paused card.
    Text {
        objectName: root.session ? root.session.pausedKey : ""
        visible: root.inSession && root.session.pausedKey !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.tvMode ? 200 : 120
        text: root.session ? root.session.pausedText : ""
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 22
    }

    // 6. The start sequence or the countdown.
    Rectangle {
        objectName: root.session && root.session.startSequence
                    ? "start-" + root.session.countdownTarget
                    : "countdown-" + (root.session ? root.session.countdownTarget : 0)
        anchors.fill: parent
        visible: root.inSession && root.session.countdownTarget > 0
        color: Qt.rgba(0, 0, 0, root.session && root.session.startSequence ? 0.85 : 0.55)
        Column {
            anchors.centerIn: parent
            spacing: 10
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.session ? Math.max(0, Math.ceil((root.session.countdownTarget - root.now) / 1000)) : ""
                color: "white"
                font.pixelSize: 96
            }
            Text {
                objectName: "countdown-label"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.session ? root.session.countdownLabel : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
            }
        }
    }

    // 7. The curtain of a themed start.
    CurtainPainter {
        id: curtain
        objectName: "layer-curtain"
        anchors.fill: parent
        readonly property double at: root.session ? root.session.curtainAt : 0
        visible: root.inSession && at > 0
        theme: root.session ? root.session.theme : ""
        closed: 1
        lift: at > 0 ? Math.max(0, Math.min(1, (root.now - at) / 2500)) : 0
        onLiftChanged: if (at > 0 && lift >= 1) root.session.curtainDone(at)
    }

    // 8. Toasts, 80 px below the top.
    Column {
        objectName: "layer-toasts"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 80
        Repeater {
            model: root.session ? root.session.toasts.current : []
            delegate: Rectangle {
                required property var modelData
                objectName: "together-toast"
                width: toastText.implicitWidth + 28
                height: 40
                radius: 20
                color: "#E6202020"
                Text {
                    id: toastText
                    anchors.centerIn: parent
                    text: modelData.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 16
                }
            }
        }
    }

    // 9. The invitation card.
    TogetherInviteOverlay {
        objectName: "layer-invite"
        anchors.right: parent.right
        anchors.rightMargin: 24
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 120
    }

    // 10. Chat.
    PlayerChatLayers {
        id: chat
        anchors.fill: parent
        visible: root.inSession
        session: root.session
    }

    // 11. Session extras: seats, the rewind swirl, the intermission, requests.
    Row {
        objectName: "layer-seats"
        visible: root.inSession && root.session.seatsShown
        anchors.right: parent.right
        anchors.rightMargin: 22
        y: 72
        spacing: 4
        opacity: root.controlsVisible ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
        Repeater {
            model: root.session ? root.session.seatList.slice(0, 8) : []
            delegate: Rectangle {
                required property var modelData
                width: 34
                height: 34
                radius: 8
                color: modelData.gone ? "#60404040" : "#C0503070"
                Text {
                    anchors.centerIn: parent
                    text: root._say(modelData.user).charAt(0)
                    textFormat: Text.PlainText
                    color: "white"
                }
            }
        }
    }
    Text {
        objectName: "rewind-swirl"
        visible: root.inSession && root.session.rewindSwirl
        anchors.centerIn: parent
        text: "⟲ 10"
        color: "white"
        font.pixelSize: 64
    }
    Rectangle {
        objectName: root.session && root.session.intermission ? "intermission-" + root.session.intermission.untilMs : "intermission"
        anchors.fill: parent
        visible: root.inSession && root.session.intermission !== undefined
        color: "#E6000000"
        // The card and the session chat beside it, or below it when narrow.
        Grid {
            anchors.centerIn: parent
            columns: root.width >= 860 ? 2 : 1
            columnSpacing: 64
            rowSpacing: 24
            verticalItemAlignment: Grid.AlignVCenter
            horizontalItemAlignment: Grid.AlignHCenter
            Column {
                spacing: 12
                Text {
                    text: "🍿 Intermission"
                    color: "white"
                    font.pixelSize: 32
                }
                Text {
                    text: root.session && root.session.intermission
                          ? Math.max(0, Math.ceil((root.session.intermission.untilMs - root.now) / 1000)) + " s"
                          : ""
                    color: "white"
                }
                Button {
                    objectName: "intermission-back"
                    text: "I'm back"
                    onClicked: root.session.imBack()
                }
            }
            Loader {
                id: breakChat
                active: root.inSession && root.session.intermission !== undefined
                sourceComponent: ChatPanel {
                    myId: root.session ? root.session.myId : undefined
                    title: "Chat"
                    hint: "Say something while you wait…"
                }
                readonly property bool fieldFocused: item !== null && item.focusNode.activeFocus
                onFieldFocusedChanged: if (root.session) root.session.typing = fieldFocused
            }
        }
    }
    Rectangle {
        objectName: root.session && root.session.incomingRequest !== undefined ? "request-prompt" : "layer-vote"
        visible: root.inSession && (root.session.incomingRequest !== undefined || root.session.vote !== undefined)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 140
        width: requestRow.implicitWidth + 32
        height: 56
        radius: 12
        color: "#F0202020"
        Row {
            id: requestRow
            anchors.centerIn: parent
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                textFormat: Text.PlainText
                text: {
                    if (!root.session)
                        return ""
                    var r = root.session.incomingRequest
                    if (r !== undefined)
                        return root._say(r.from) + (r.isRewind ? " wants to see that again" : " suggests switching")
                    var v = root.session.vote
                    return v !== undefined ? root._say(v.by) + " asks: " + v.actionLabel : ""
                }
            }
            Button {
                objectName: "request-yes"
                text: "Yes"
                onClicked: root.session.incomingRequest !== undefined ? root.session.answerRequest(true) : root.session.answerVote(true)
            }
            Button {
                objectName: "request-no"
                text: "No"
                onClicked: root.session.incomingRequest !== undefined ? root.session.answerRequest(false) : root.session.answerVote(false)
            }
        }
    }

    // 12. The end cards and the wrap card.
    PlayerEndFlow {
        anchors.fill: parent
        visible: root.inSession && (root.session.endFlowOpen || root.session.wrappedUp)
        session: root.session
    }

    // 13. Up next or the end of the season.
    Rectangle {
        objectName: "layer-moving"
        anchors.fill: parent
        visible: root.session !== null && (root.session.movingTo !== undefined || root.session.seasonEnded)
        color: "black"
        opacity: visible ? 0.7 : 0
        Behavior on opacity { NumberAnimation { duration: 500 } }
    }
    Column {
        anchors.centerIn: parent
        visible: root.session !== null && (root.session.movingTo !== undefined || root.session.seasonEnded)
        spacing: 8
        Text {
            objectName: root.session && root.session.movingTo !== undefined ? "up-next-card" : "season-end-card"
            anchors.horizontalCenter: parent.horizontalCenter
            color: "white"
            font.pixelSize: 28
            textFormat: Text.PlainText
            text: {
                if (!root.session)
                    return ""
                var e = root.session.movingTo
                if (e !== undefined)
                    return "Up next: " + e.name
                return "That was the last episode of " + root.titleText
            }
        }
    }

    // Asking before everyone moves to the next episode.
    Rectangle {
        objectName: "confirm-skip"
        visible: root.session !== null && root.session.confirmSkip !== undefined
        anchors.centerIn: parent
        width: 420
        height: skipColumn.implicitHeight + 40
        radius: 14
        color: "#F2202020"
        Column {
            id: skipColumn
            anchors.centerIn: parent
            spacing: 12
            Text {
                text: root.session && root.session.confirmSkip ? root.session.confirmSkip.title : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20
            }
            Text {
                width: 380
                horizontalAlignment: Text.AlignHCenter
                text: root.session && root.session.confirmSkip ? root.session.confirmSkip.body : ""
                textFormat: Text.PlainText
                color: "white"
            }
            Row {
                spacing: 10
                anchors.horizontalCenter: parent.horizontalCenter
                Button {
                    objectName: "skip-keep"
                    text: root.session && root.session.confirmSkip ? root.session.confirmSkip.no : ""
                    onClicked: root.session.answerSkip(false)
                }
                Button {
                    objectName: "skip-yes"
                    text: root.session && root.session.confirmSkip ? root.session.confirmSkip.yes : ""
                    onClicked: root.session.answerSkip(true)
                }
            }
        }
    }
}
