import QtQuick
import Ombla

// One place in the lobby's row of big seats: the person's big seat, or,
// when the person leads a couch, the couch's cluster with the big seat
// first and the others on the couch beside it.
Loader {
    id: root
    // As LobbySeatView takes it.
    property var seat: ({})
    // The session's couch seats.
    property var couches: []
    property bool seatsOn: true
    property string seatTheme: ""

    readonly property var couch: {
        var id = seat && seat.user ? seat.user.id : -1
        for (var i = 0; i < couches.length; ++i)
            if (couches[i].leadId === id)
                return couches[i]
        return null
    }

    // Where the avatars' middle band starts: below the couch box's padding
    // and the plush seat's top.
    readonly property real avatarTop: (couch ? 12 : 0) + (seatsOn ? 10.2 : 0)

    Component {
        id: bigSeat
        LobbySeatView {
            seat: root.seat
            seatsOn: root.seatsOn
            seatTheme: root.seatTheme
        }
    }
    Component {
        id: couchSeats
        CouchCluster {
            couch: root.couch
            lead: bigSeat
            size: 56
            compact: false
        }
    }
    sourceComponent: couch ? couchSeats : bigSeat
}
