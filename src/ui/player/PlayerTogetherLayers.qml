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
    objectName: "together-layers"

    // 1. Floating reactions, over the whole video.
    ReactionFloatLayer {
        objectName: "layer-floats"
        anchors.fill: parent
        visible: root.session !== null && root.session.reactionsVisible
        controller: root.session ? root.session.floatModel : null
        lifetime: 3400
    }

    // 2. Big reactions, full size.
    BigReactionLayer {
        objectName: "layer-big-reactions"
        anchors.fill: parent
        visible: root.inSession
        controller: root.session ? root.session.big : null
    }

    // 3. The tray or the soundboard, bottom right, one at a time.
    Loader {
        id: trayLoader
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 104
        // A new tray on every opening, so its entrance plays each time.
        active: root.inSession && root.session.trayOpen
        sourceComponent: ReactionTray {
            emoji: root.session ? root.session.trayItems : []
            HoverHandler { onHoveredChanged: if (hovered && root.session) root.session.armTray() }
            onReact: (emoji) => { root.session.react(emoji); root.session.armTray() }
            onPickBig: (kind) => root.session.bigReact(kind)
        }
    }
    Loader {
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 104
        active: root.inSession && root.session.soundsOpen
        sourceComponent: SoundboardGrid {
            onPlay: (soundId) => root.session.playSound(soundId)
            onClose: root.session.closeSounds()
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
        TogetherPill {
            anchors.right: parent.right
            others: root.session ? root.session.othersJoined : []
            onlineIds: root.session ? SessionViews.onlineIds(root.session.session) : []
            couches: root.session && root.session.session ? root.session.session.couches : []
        }
        ResyncChip {
            anchors.right: parent.right
            visible: root.inSession && root.session.outOfSync
            onTapped: root.session.resync()
        }
    }

    // 5. The buffering wait card while someone streaming is waited for,
    // else the partner-paused card.
    Item {
        objectName: root.session ? root.session.pausedKey : ""
        visible: root.inSession && root.session.pausedKey !== ""
        // A new pause (or a stall turning into one) enters afresh.
        onObjectNameChanged: function() { if (objectName !== "") pausedIn.restart() }
        anchors.horizontalCenter: parent.horizontalCenter
        y: root.tvMode ? 200 : 120
        width: root.inSession && root.session.waitShows ? waitCard.width : pausedLine.width
        height: root.inSession && root.session.waitShows ? waitCard.height : pausedLine.height
        BufferingWaitCard {
            id: waitCard
            visible: root.inSession && root.session.waitShows
            session: root.session ? root.session.session : undefined
            meId: root.session ? root.session.meId : 0
            serverNow: function() { return root.session ? root.session.serverNow() : 0 }
            large: root.tvMode
        }
        PartnerPausedCard {
            id: pausedLine
            visible: !waitCard.visible
            readonly property var last: root.session && root.session.session ? root.session.session.lastAction : undefined
            user: last !== undefined ? last.user : null
            catchingUp: last !== undefined && last.action === "stall"
            // A new pause (or a stall turning into one) enters afresh.
            property real v: 0
            scale: 0.85 + 0.15 * v
            opacity: Math.max(0, Math.min(1, v))
            NumberAnimation on v { id: pausedIn; from: 0; to: 1; duration: 380; easing.type: Easing.OutBack }
        }
    }

    // 6. The start sequence or the countdown, one view per start time.
    Loader {
        id: countdownLayer
        readonly property double target: root.session ? root.session.countdownTarget : 0
        readonly property bool sequence: root.session !== null && root.session.startSequence
        objectName: sequence ? "start-" + target : "countdown-" + target
        anchors.fill: parent
        visible: root.inSession && target > 0
        active: visible
        // A new key (another start) builds the view afresh.
        onObjectNameChanged: if (active) { active = false; active = Qt.binding(function() { return visible }) }
        sourceComponent: sequence ? sequenceView : countdownView
        Component {
            id: countdownView
            TogetherCountdown {
                theme: root.session ? root.session.theme : ""
                target: countdownLayer.target
                now: function() { return root.session ? root.session.serverNow() : 0 }
                label: root.session ? root.session.countdownLabel : ""
                dim: 0.55
                onDone: if (root.session) root.session.countdownDone()
            }
        }
        Component {
            id: sequenceView
            TogetherStartSequence {
                readonly property var sessionValue: root.session ? root.session.session : undefined
                theme: root.session ? root.session.theme : ""
                target: countdownLayer.target
                now: function() { return root.session ? root.session.serverNow() : 0 }
                people: SessionViews.startPeople(sessionValue)
                names: SessionViews.namesFor(people)
                title: sessionValue !== undefined && sessionValue.title !== undefined ? sessionValue.title : null
                introOn: SessionViews.introOn()
                label: root.session ? root.session.countdownLabel : "Starting together"
                subtitle: SessionViews.startSubtitle(sessionValue, root.session ? root.session.myId : undefined)
                onDone: if (root.session) root.session.countdownDone()
            }
        }
    }

    // 7. The curtain of a themed start.
    Item {
        id: curtain
        objectName: "layer-curtain"
        anchors.fill: parent
        readonly property double at: root.session ? root.session.curtainAt : 0
        visible: root.inSession && at > 0
        Loader {
            anchors.fill: parent
            active: curtain.visible
            sourceComponent: CurtainIntro {
                objectName: "curtain-" + target
                theme: root.session ? root.session.theme : ""
                target: curtain.at
                now: function() { return root.session ? root.session.serverNow() : 0 }
                onFinished: if (root.session) root.session.curtainDone(target)
            }
        }
    }

    // 8. Toasts, 80 px below the top.
    TogetherToasts {
        objectName: "layer-toasts"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 80
        controller: root.session ? root.session.toasts : null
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
    Item {
        objectName: "layer-seats"
        visible: root.inSession && root.session.seatsShown
        anchors.right: parent.right
        anchors.rightMargin: 22
        y: 72
        width: cinema.width
        height: cinema.height
        // The seats never take pointer input.
        enabled: false
        opacity: root.controlsVisible || (root.session !== null && root.session.seatsAlways) ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
        CinemaRow {
            id: cinema
            seatInfos: root.session ? root.session.seatList : []
            controller: root.session ? root.session.seats : null
            theme: root.session ? root.session.theme : ""
        }
    }
    Loader {
        objectName: "layer-swirl"
        anchors.centerIn: parent
        // Built for each rewind countdown, so the swirl runs once per appearance.
        active: root.inSession && root.session.rewindSwirl
        sourceComponent: RewindSwirl { seconds: 10 }
    }
    Loader {
        id: breakLayer
        readonly property var intermission: root.session ? root.session.intermission : undefined
        objectName: intermission !== undefined ? "intermission-" + intermission.untilMs : "intermission"
        anchors.fill: parent
        visible: root.inSession && intermission !== undefined
        active: visible
        // A new break (a new end time) is a fresh card with a fresh ring.
        onObjectNameChanged: if (active) { active = false; active = Qt.binding(function() { return visible }) }
        sourceComponent: IntermissionCard {
            intermission: breakLayer.intermission !== undefined ? breakLayer.intermission : null
            people: root.session ? SessionViews.joinedPeople(root.session.session) : []
            now: function() { return root.session ? root.session.serverNow() : 0 }
            myId: root.session && root.session.myId !== undefined ? root.session.myId : 0
            onBack: root.session.imBack()
            side: Component {
                ChatPanel {
                    id: breakChat
                    width: 360
                    height: 400
                    myId: root.session ? root.session.myId : undefined
                    title: "Chat"
                    hint: "Say something while you wait…"
                    readonly property bool fieldFocused: focusNode.activeFocus
                    onFieldFocusedChanged: if (root.session) root.session.typing = fieldFocused
                }
            }
        }
    }
    Item {
        objectName: root.session && root.session.incomingRequest !== undefined ? "request-prompt" : "layer-vote"
        visible: root.inSession && (root.session.incomingRequest !== undefined || root.session.vote !== undefined)
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 140
        width: Math.max(prompt.width, voteToast.width)
        height: prompt.active ? prompt.height : voteToast.height
        Loader {
            id: prompt
            anchors.horizontalCenter: parent.horizontalCenter
            active: root.inSession && root.session.incomingRequest !== undefined
            sourceComponent: RequestPrompt {
                request: root.session.incomingRequest
                now: function() { return root.session ? root.session.serverNow() : 0 }
                onAnswered: function(accept) { root.session.answerRequest(accept) }
            }
        }
        VoteToast {
            id: voteToast
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !prompt.active
            vote: root.session ? root.session.vote : undefined
            myId: root.session ? root.session.myId : undefined
            onAnswered: function(yes) { root.session.answerVote(yes) }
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
    Loader {
        anchors.centerIn: parent
        active: root.session !== null && root.session.movingTo !== undefined
        sourceComponent: UpNextCard {
            episode: root.session && root.session.movingTo !== undefined ? root.session.movingTo : null
            titleName: root.titleText !== "" ? root.titleText : "Ombla"
        }
    }
    Loader {
        anchors.centerIn: parent
        active: root.session !== null && root.session.movingTo === undefined && root.session.seasonEnded
        sourceComponent: EndOfSeasonCard {
            titleName: root.titleText
            withNames: root.session ? SessionViews.namesLine(root.session.othersJoined) : ""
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
