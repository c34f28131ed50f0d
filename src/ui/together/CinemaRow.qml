import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The player's small row of plush seats: the first eight people with a
// "+N" for the rest, on a box tinted by the session's theme. Seats are
// kept by person, so a seat keeps its animations while others come and
// go; the row reads the recorder's events again whenever it changes.
Item {
    id: root
    // [{user, asleep, pending, gone}], in order.
    property var seatInfos: []
    // The seat-event recorder (eventFor, everyone, changed).
    property var controller: null
    // The session theme's id, or empty.
    property string theme: ""
    property real seatSize: 34
    property int most: 8

    readonly property var split: SeatViews.rowSplit(seatInfos.length, most)
    readonly property real s: SeatViews.rowSeatSize(split.shown, seatSize)
    readonly property var look: SeatViews.rowLook(theme)
    // A function answering milliseconds in place of the frame clock (tests).
    property alias clock: motion.clock
    readonly property alias now: motion.now
    property double _startedAt: 0
    // The shared bob, 0 to 1 every 2600 ms for as long as the row exists.
    readonly property real bob: (((now - _startedAt) % 2600) + 2600) % 2600 / 2600
    property int _rev: 0

    objectName: "cinema-row"
    width: box.width
    height: box.height

    MotionClock { id: motion }
    Component.onCompleted: {
        _startedAt = motion.now
        _sync()
    }
    Connections {
        target: root.controller
        ignoreUnknownSignals: true
        function onChanged() { root._rev += 1 }
    }

    // The shown seats by user id, moved rather than made again.
    ListModel { id: shown }
    function _sync() {
        var want = []
        var count = SeatViews.rowSplit(seatInfos.length, most).shown
        for (var i = 0; i < count; ++i)
            want.push(seatInfos[i])
        for (i = 0; i < want.length; ++i) {
            var id = want[i].user ? want[i].user.id : 0
            var at = -1
            for (var j = i; j < shown.count; ++j)
                if (shown.get(j).uid === id) { at = j; break }
            if (at < 0)
                shown.insert(i, { uid: id, slot: 0 })
            else if (at > i)
                shown.move(at, i, 1)
        }
        if (shown.count > want.length)
            shown.remove(want.length, shown.count - want.length)
        _infos = want
    }
    property var _infos: []
    onSeatInfosChanged: _sync()
    onMostChanged: _sync()

    RectangularGlow {
        visible: root.look.themed
        x: box.x
        y: box.y - 0.2 * root.s
        width: box.width
        height: box.height
        glowRadius: 0.8 * root.s
        spread: 0
        cornerRadius: box.radius + glowRadius
        color: root.look.light
    }
    Rectangle {
        id: box
        width: seats.width + 0.6 * root.s
        height: seats.height + 0.65 * root.s
        radius: 0.4 * root.s
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: 1; color: root.look.wall }
        }
        Row {
            id: seats
            x: 0.3 * root.s
            y: 0.5 * root.s
            Repeater {
                model: shown
                delegate: Item {
                    required property int index
                    required property var uid
                    width: seat.width + 0.16 * root.s
                    height: seat.height
                    CinemaSeat {
                        id: seat
                        x: 0.08 * root.s
                        seatTheme: root.theme
                        info: root._infos[index] !== undefined ? root._infos[index] : ({})
                        bob: root.bob
                        now: root.now
                        phase: 0.37 * index
                        size: root.s
                        event: root._rev >= 0 && root.controller ? root.controller.eventFor(uid) : undefined
                        allEvent: root._rev >= 0 && root.controller ? root.controller.everyone : undefined
                    }
                }
            }
            Rectangle {
                objectName: "cinema-more"
                visible: root.split.hidden > 0
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 0.4 * root.s
                width: more.implicitWidth + 0.44 * root.s + 0.15 * root.s
                height: more.implicitHeight + 0.2 * root.s
                color: "transparent"
                Rectangle {
                    x: 0.15 * root.s
                    width: parent.width - x
                    height: parent.height
                    radius: height / 2
                    color: root.look.pill
                    Text {
                        id: more
                        objectName: "cinema-more-count"
                        anchors.centerIn: parent
                        text: "+" + root.split.hidden
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: Math.max(1, Math.round(0.36 * root.s))
                        font.weight: Font.ExtraBold
                    }
                }
            }
        }
    }
}
