import QtQuick
import Ombla

// Three or more people of a lobby in one scrolling row of small seats, up
// to 900 px wide; the people on a couch sit beside the person whose screen
// they share. A version warning anywhere makes the whole strip taller, so
// the line has room. Seats are kept per person so their rings and fades
// animate when someone's state changes.
ListView {
    id: root
    // [{user, state, ready, hasFile, olderApp, updateNeeded, ...}], in order.
    property var participants: []
    // The session's couch seats.
    property var couches: []
    property real myUserId: 0
    property real hostId: 0
    // Whether a participant is online.
    property var isOnline: function(p) { return p.online === true }
    property real maxWidth: 900

    readonly property bool anyVersionTag: {
        for (var i = 0; i < participants.length; ++i)
            if (participants[i].olderApp === true || participants[i].updateNeeded === true)
                return true
        return false
    }
    function couchOf(userId) {
        for (var i = 0; i < couches.length; ++i)
            if (couches[i].leadId === userId)
                return couches[i]
        return null
    }

    objectName: "participant-strip"
    orientation: ListView.Horizontal
    spacing: 14
    width: Math.min(contentWidth, maxWidth)
    height: anyVersionTag ? 170 : 150
    // Clipped only while it scrolls: a couch's caption may reach below.
    clip: interactive
    boundsBehavior: Flickable.StopAtBounds
    interactive: contentWidth > width

    ListModel { id: people }
    model: people
    function _sync() {
        for (var i = 0; i < participants.length; ++i) {
            var id = participants[i].user ? participants[i].user.id : 0
            var at = -1
            for (var j = i; j < people.count; ++j)
                if (people.get(j).uid === id) { at = j; break }
            if (at < 0)
                people.insert(i, { uid: id })
            else if (at > i)
                people.move(at, i, 1)
        }
        if (people.count > participants.length)
            people.remove(participants.length, people.count - participants.length)
    }
    onParticipantsChanged: _sync()
    Component.onCompleted: _sync()

    delegate: Item {
        id: cell
        required property int index
        required property var uid
        readonly property var participant: root.participants[index] !== undefined ? root.participants[index] : ({})
        readonly property var couch: root.couchOf(uid)
        width: loader.width
        height: root.height
        Component {
            id: seatView
            StripSeat {
                participant: cell.participant
                isMe: cell.uid === root.myUserId
                isHost: cell.uid === root.hostId
                online: root.isOnline(cell.participant)
            }
        }
        Component {
            id: couchView
            CouchCluster {
                couch: cell.couch
                lead: seatView
                size: 56
                compact: true
            }
        }
        Loader {
            id: loader
            // Room above for the host's crown.
            y: 10
            sourceComponent: cell.couch ? couchView : seatView
        }
    }
}
