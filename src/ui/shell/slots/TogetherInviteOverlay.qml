import QtQuick
import Ombla

// The invitation waiting for an answer, as a card at the edge of the
// window over every page. A new invitation is a new card: the old one
// slides out to the right (260 ms) while the new one slides in (520 ms).
Item {
    id: overlay
    // Where Join opens the lobby; found in the views around when not given.
    property var router: null

    EntryWatch { id: together; entry: "togetherProvider" }
    readonly property var invite: together.hasValue && together.value.invite !== undefined
                                  ? together.value.invite : null
    property Item current: null

    width: current ? current.width : 0
    height: current ? current.height : 0

    Item {
        objectName: "no-invite"
        visible: overlay.current === null
        width: 0
        height: 0
    }

    function openLobby() {
        var r = router ? router : CardRules.lookUp(overlay, "router")
        if (r)
            r.push("/together")
    }

    // Reads the invitation itself: its id binding may not have caught up
    // yet when this runs.
    function _show() {
        var id = invite ? invite.id : ""
        if (current && current.sessionId === id) {
            current.session = invite
            return
        }
        if (current)
            current.leave()
        current = invite ? cardComponent.createObject(overlay, { session: invite }) : null
    }
    onInviteChanged: _show()
    Component.onCompleted: _show()

    Component {
        id: cardComponent
        InviteCard {
            id: card
            readonly property string sessionId: session ? session.id : ""
            property real shift: 1.1 * width
            objectName: "invite-" + sessionId
            host: overlay
            // Held to the overlay's right edge, which stays put while the
            // overlay's own size follows the card on screen.
            anchors.bottom: parent.bottom
            anchors.right: parent.right
            anchors.rightMargin: -shift
            opacity: 0

            function leave() {
                enter.stop()
                exit.start()
            }
            ParallelAnimation {
                id: enter
                running: true
                NumberAnimation { target: card; property: "shift"; to: 0; duration: 520; easing.type: Easing.OutCubic }
                NumberAnimation { target: card; property: "opacity"; to: 1; duration: 520; easing.type: Easing.OutCubic }
            }
            SequentialAnimation {
                id: exit
                ParallelAnimation {
                    NumberAnimation { target: card; property: "shift"; to: 1.1 * card.width; duration: 260; easing.type: Easing.InCubic }
                    NumberAnimation { target: card; property: "opacity"; to: 0; duration: 260; easing.type: Easing.InCubic }
                }
                ScriptAction { script: card.destroy() }
            }
        }
    }
}
