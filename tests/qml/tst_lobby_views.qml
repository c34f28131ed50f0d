import QtQuick
import QtTest
import Ombla
import OmblaTest

// The lobby's own views: a big seat's ring, grow-in and chip for each
// state, the chip's swap, plush seats on and off, the person's label, and
// the link's heart.
TestCase {
    id: tc
    name: "LobbyViews"
    width: 900
    height: 600
    visible: true
    when: windowShown

    Component {
        id: seatComponent
        LobbySeatView { x: 40; y: 20 }
    }
    Component {
        id: linkComponent
        LobbyLink { x: 400; y: 40 }
    }

    function seatOf(state, ready, hasFile, extra) {
        var s = { user: { id: 4, name: "Ben" }, isMe: false, online: false, state: state, ready: ready,
                  hasFile: hasFile, olderApp: false, updateNeeded: false, downloadText: "" }
        for (var k in extra)
            s[k] = extra[k]
        return s
    }
    function make(seat, more) {
        var props = { seat: seat }
        for (var k in more)
            props[k] = more[k]
        var v = createTemporaryObject(seatComponent, tc, props)
        verify(v)
        return v
    }

    function test_each_state_data() {
        return [
            { tag: "left", seat: seatOf("left", false, true), chip: "Left", ring: "#3dffffff", scale: 0.82, opacity: 0.45, glow: 0 },
            { tag: "invited", seat: seatOf("invited", false, false), chip: "Invited", ring: "#3dffffff", scale: 0.82, opacity: 0.45, glow: 0 },
            { tag: "declined", seat: seatOf("declined", false, false), chip: "Not now", ring: "#3dffffff", scale: 0.82, opacity: 0.45, glow: 0 },
            { tag: "joined", seat: seatOf("joined", false, true), chip: "Joined", ring: "#8affffff", scale: 1, opacity: 1, glow: 0 },
            { tag: "ready", seat: seatOf("joined", true, true), chip: "Ready", ring: "#ff6ff0d2", scale: 1, opacity: 1, glow: 1 },
            { tag: "mine without a job", seat: seatOf("joined", true, false, { isMe: true, downloadText: "Needs the download" }),
              chip: "Needs the download", ring: "#8affffff", scale: 1, opacity: 1, glow: 0 },
            { tag: "mine at 12 %", seat: seatOf("joined", false, false, { isMe: true, downloadText: "downloading E03 (12%)" }),
              chip: "Downloading E03 (12%)", ring: "#8affffff", scale: 1, opacity: 1, glow: 0 },
            { tag: "another's film", seat: seatOf("joined", false, false, { downloadText: "Downloading it\u2026" }),
              chip: "Downloading it\u2026", ring: "#8affffff", scale: 1, opacity: 1, glow: 0 },
        ]
    }
    function test_each_state(d) {
        var v = make(d.seat)
        verify(findChild(v, "chip-" + d.chip), d.chip)
        var box = findChild(v, "seat-avatar-box")
        tryCompare(box, "scale", d.scale, 3000)
        tryCompare(box, "opacity", d.opacity)
        tryVerify(function() { return Qt.colorEqual(findChild(v, "seat-ring").border.color, d.ring) })
        tryCompare(findChild(v, "seat-glow"), "opacity", d.glow)
    }

    function test_joined_to_ready_swaps_the_chip_in() {
        var v = make(seatOf("joined", false, true))
        verify(findChild(v, "chip-Joined"))
        v.seat = seatOf("joined", true, true)
        var chip = findChild(v, "chip-Ready")
        verify(chip)
        verify(chip.appear < 1, "the new chip scales in")
        tryCompare(chip, "appear", 1)
        tryVerify(function() { return Qt.colorEqual(findChild(v, "seat-ring").border.color, "#ff6ff0d2") })
        tryCompare(findChild(v, "seat-glow"), "opacity", 1)
    }

    function test_plush_seats_off_and_on_and_the_label() {
        var on = make(seatOf("joined", true, true, { user: { id: 4, name: "Ben", label: "my love" } }), { seatsOn: true })
        verify(findChild(on, "lobby-seat-4"))
        compare(findChild(on, "lobby-label-4").text, "my love")
        verify(Qt.colorEqual(findChild(on, "lobby-label-4").color, "#ffffb3c1"))
        var off = make(seatOf("joined", true, true), { seatsOn: false })
        compare(findChild(off, "lobby-seat-4"), null)
        verify(findChild(off, "seat-avatar-box"))
        verify(!findChild(off, "lobby-label-4").visible)
    }

    function test_the_links_heart() {
        var link = createTemporaryObject(linkComponent, tc, { active: false })
        var heart = findChild(link, "lobby-link-heart")
        verify(Qt.colorEqual(heart.color, "#3dffffff"))
        compare(heart.scale, 0.8)
        link.active = true
        verify(Qt.colorEqual(heart.color, "#ffff4f9a"))
        tryVerify(function() { return heart.scale > 1.1 }, 3000)
        tryVerify(function() { return heart.scale < 1.01 }, 3000)
    }
}
