import QtQuick
import Ombla

// One plush seat of the player's row with its person: the avatar bobs
// with the row, hops for a reaction (with the emoji popping above it),
// leans for a chat message, sleeps while away, nibbles popcorn after a
// break and fades out of the seat when the person leaves. A seat plays
// only events that arrive after it was made.
Item {
    id: root
    // The session theme's id: the painter's palette and the avatar's rim.
    property string seatTheme: ""
    // {user, asleep, pending, gone}
    property var info: ({})
    property real bob: 0
    property real phase: 0
    property real size: 34
    // The person's latest seat event and the one for every seat, or undefined.
    property var event: undefined
    property var allEvent: undefined

    readonly property var user: info && info.user ? info.user : null
    readonly property bool pending: info && info.pending === true
    readonly property bool gone: info && info.gone === true
    readonly property bool asleep: info && info.asleep === true
    readonly property color rim: SeatViews.rowLook(seatTheme).rim

    // The time the seat is drawn at (ms), from the row's clock.
    property double now: 0

    // The act (1100 ms), popcorn (1800 ms) and leaving (900 ms) progress,
    // from when each began; the act's event counts only while it runs.
    property double _actAt: -1
    property double _popcornAt: -1
    property double _goneAt: -1
    property var acting: undefined
    function _progress(at, ms) { return at < 0 ? 1 : Math.min(1, Math.max(0, (now - at) / ms)) }
    readonly property real act: _progress(_actAt, 1100)
    readonly property real popcorn: _progress(_popcornAt, 1800)
    readonly property real goneT: _goneAt < 0 ? 0 : _progress(_goneAt, 900)
    readonly property bool acts: _actAt >= 0 && now - _actAt < 1100
    readonly property bool nibbles: _popcornAt >= 0 && now - _popcornAt < 1800
    readonly property string actKind: acts && acting ? acting.kind : ""
    readonly property string actEmoji: actKind === "react" && acting.emoji !== undefined && acting.emoji !== null ? acting.emoji : ""

    property var _seen: ({})
    property bool _made: false

    function shownName(u) { return u && u.name ? u.name : "Someone" }
    function _take() {
        if (!_made)
            return
        if (event !== undefined && event !== null && !_seen["e" + event.key]) {
            _seen["e" + event.key] = true
            acting = event
            _actAt = now
        }
        if (allEvent !== undefined && allEvent !== null && !_seen["a" + allEvent.key]) {
            _seen["a" + allEvent.key] = true
            _popcornAt = now
        }
    }
    onEventChanged: _take()
    onAllEventChanged: _take()
    onGoneChanged: if (gone && _goneAt < 0) _goneAt = now
    Component.onCompleted: {
        if (event !== undefined && event !== null)
            _seen["e" + event.key] = true
        if (allEvent !== undefined && allEvent !== null)
            _seen["a" + allEvent.key] = true
        if (gone)
            _goneAt = now
        _made = true
    }

    objectName: "seat-" + (user ? user.id : 0)
    width: 1.5 * size
    height: 1.75 * size

    PlushSeatPainter {
        anchors.fill: parent
        theme: root.seatTheme
        glow: root.pending && !root.gone ? 1 : 0
    }

    // The leaver, fading, shrinking and sinking out of the seat.
    UserAvatar {
        objectName: "seat-gone-avatar"
        readonly property var fade: SeatViews.goneFade(root.goneT, root.size)
        visible: root.gone && fade.opacity > 0
        size: 0.82 * root.size
        x: (root.width - width) / 2
        y: 0.12 * root.size + fade.sink
        opacity: fade.opacity
        scale: fade.scale
        name: root.shownName(root.user)
        avatar: root.user && root.user.avatar ? root.user.avatar : ""
    }

    // The seated person in a ring of the rim colour.
    Rectangle {
        id: seated
        objectName: "seat-avatar"
        visible: !root.pending && !root.gone
        readonly property real jump: root.actKind === "react" ? SeatViews.hop(root.act, root.size) : 0
        readonly property real lean: root.actKind === "chat" ? SeatViews.lean(root.act) : 0
        width: 0.82 * root.size
        height: width
        radius: width / 2
        color: root.rim
        x: (root.width - width) / 2
        y: 0.12 * root.size + 1.5 * Math.sin(2 * Math.PI * (root.bob + root.phase)) + jump
        transform: Rotation {
            origin.x: seated.width / 2
            origin.y: seated.height
            angle: seated.lean * 180 / Math.PI
        }
        UserAvatar {
            anchors.centerIn: parent
            size: parent.width - 4
            name: root.shownName(root.user)
            avatar: root.user && root.user.avatar ? root.user.avatar : ""
        }
    }

    // A reaction's emoji pops up above the seat, springs, rises and fades.
    EmojiGlyph {
        objectName: "seat-emoji"
        readonly property var pop: SeatViews.emojiPop(root.act, root.size)
        visible: root.actEmoji !== "" && !root.pending
        text: root.actEmoji
        size: 0.6 * root.size
        x: (root.width - width) / 2
        y: pop.top
        scale: pop.scale
        opacity: pop.opacity
    }

    SeatZzz {
        objectName: "seat-zzz"
        visible: root.asleep && !root.pending
        phase: root.bob
        x: root.width + 0.05 * root.size - width
        y: -0.1 * root.size
    }

    Text {
        objectName: "seat-popcorn"
        visible: root.nibbles && !root.pending
        text: "🍿"
        textFormat: Text.PlainText
        font.pixelSize: Math.max(1, Math.round(0.42 * root.size))
        x: root.width - 0.05 * root.size - width
        y: SeatViews.popcorn(root.popcorn, root.size)
    }
}
