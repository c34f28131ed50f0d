import QtQuick
import QtTest
import Ombla
import OmblaTest

// The player's row of plush seats and the lobby's big seat, on an
// animation clock the test moves by hand: the first eight seats and their
// size, a hop that restarts for a second reaction, no lean for a message a
// seat was made after, the leaver's fade, the sleepers, the popcorn, and
// the big seat's swing and breathing glow.
TestCase {
    id: tc
    name: "CinemaSeats"
    width: 900
    height: 500
    visible: true
    when: windowShown

    property var controller: null
    // The seats' clock, moved by hand.
    property double t: 1000
    property var moving: null

    Component {
        id: rowComponent
        CinemaRow { x: 40; y: 120 }
    }
    Component {
        id: lobbySeatComponent
        LobbySeat { child: Component { Rectangle { objectName: "seat-child"; width: 104; height: 104; radius: 52 } } }
    }

    function init() {
        t = 1000
        controller = LobbyTestHooks.seatsController()
    }
    function cleanup() {
        moving = null
        if (controller)
            controller.destroy()
        controller = null
    }

    function infos(n, extra) {
        var out = []
        for (var i = 1; i <= n; ++i) {
            var s = { user: { id: i, name: "P" + i }, asleep: false, pending: false, gone: false }
            if (extra && extra[i])
                for (var k in extra[i])
                    s[k] = extra[i][k]
            out.push(s)
        }
        return out
    }
    function row(n, extra) {
        var r = createTemporaryObject(rowComponent, tc, { seatInfos: infos(n, extra), controller: controller,
                                                          clock: function() { return tc.t } })
        verify(r)
        moving = r
        return r
    }
    function seat(r, id) { return findChild(r, "seat-" + id) }
    function part(s, name) { return findChild(s, name) }
    // Moves the clock and waits for the frame that reads it.
    function step(ms) {
        t += ms
        tryVerify(function() { return moving.now === tc.t }, 5000)
    }

    function test_the_first_eight_and_the_seat_size_data() {
        return [
            { tag: "four", n: 4, seats: 4, size: 34, more: "" },
            { tag: "five", n: 5, seats: 5, size: 27.88, more: "" },
            { tag: "eight", n: 8, seats: 8, size: 27.88, more: "" },
            { tag: "nine", n: 9, seats: 8, size: 27.88, more: "+1" },
        ]
    }
    function test_the_first_eight_and_the_seat_size(d) {
        var r = row(d.n)
        var count = 0
        for (var i = 1; i <= d.n; ++i)
            if (seat(r, i))
                count += 1
        compare(count, d.seats)
        fuzzyCompare(seat(r, 1).width, 1.5 * d.size, 0.001)
        fuzzyCompare(seat(r, 1).height, 1.75 * d.size, 0.001)
        var more = findChild(r, "cinema-more")
        compare(more.visible, d.more !== "")
        if (d.more !== "")
            compare(findChild(r, "cinema-more-count").text, d.more)
    }

    function test_a_second_reaction_restarts_the_hop_with_its_emoji() {
        var r = row(2)
        var s = seat(r, 1)
        var avatar = part(s, "seat-avatar")
        controller.react(1, "🔥")
        step(400)
        fuzzyCompare(s.act, 400 / 1100, 0.02)
        compare(part(s, "seat-emoji").text, "🔥")
        verify(part(s, "seat-emoji").visible)
        controller.react(1, "🎉")
        compare(s.act, 0, "the hop starts again")
        step(112)
        fuzzyCompare(s.act, 112 / 1100, 0.02)
        compare(part(s, "seat-emoji").text, "🎉")
        var rest = 0.12 * 34 + 1.5 * Math.sin(2 * Math.PI * (r.bob + s.phase))
        fuzzyCompare(avatar.y, rest + SeatViews.hop(s.act, 34), 0.01)
        verify(avatar.y < rest, "hops upwards")
        verify(!seat(r, 2).acts, "the other seat is still")
        step(1100)
        verify(!s.acts)
        verify(!part(s, "seat-emoji").visible)
    }

    function test_a_reaction_without_an_emoji_only_hops() {
        var r = row(1)
        var s = seat(r, 1)
        controller.react(1, "")
        step(160)
        verify(s.acts)
        verify(!part(s, "seat-emoji").visible)
        verify(part(s, "seat-avatar").jump < 0)
    }

    function test_a_seat_made_after_a_message_does_not_lean_for_it() {
        controller.chat(2)
        controller.nibbleAll()
        var r = row(2)
        var s = seat(r, 2)
        step(300)
        verify(!s.acts)
        compare(part(s, "seat-avatar").lean, 0)
        verify(!part(s, "seat-popcorn").visible, "nor nibbles for an earlier break")
        controller.chat(2)
        step(550)
        fuzzyCompare(part(s, "seat-avatar").lean, SeatViews.lean(0.5), 0.02)
        verify(part(s, "seat-avatar").lean > 0.25)
    }

    function test_a_leaver_fades_shrinks_and_sinks_over_900_ms() {
        var r = row(3)
        step(100)
        r.seatInfos = infos(3, { 3: { gone: true } })
        var s = seat(r, 3)
        var ghost = part(s, "seat-gone-avatar")
        verify(!part(s, "seat-avatar").visible)
        step(448)
        var fade = SeatViews.goneFade(448 / 900, 34)
        fuzzyCompare(ghost.opacity, fade.opacity, 0.02)
        verify(ghost.opacity < 1 && ghost.opacity > 0.8)
        fuzzyCompare(ghost.scale, fade.scale, 0.02)
        fuzzyCompare(ghost.y, 0.12 * 34 + fade.sink, 0.2)
        step(460)
        verify(!ghost.visible, "gone for good")
        verify(seat(r, 3), "the empty seat stays")
    }

    function test_sleepers_and_popcorn() {
        var r = row(3, { 1: { asleep: true }, 2: { asleep: true, pending: true } })
        verify(part(seat(r, 1), "seat-zzz").visible)
        verify(!part(seat(r, 2), "seat-zzz").visible, "an invited person's seat is empty")
        verify(!part(seat(r, 3), "seat-zzz").visible)
        controller.nibbleAll()
        step(160)
        verify(part(seat(r, 1), "seat-popcorn").visible)
        verify(!part(seat(r, 2), "seat-popcorn").visible)
        step(1700)
        verify(!part(seat(r, 1), "seat-popcorn").visible)
    }

    function test_seats_are_kept_by_person() {
        var r = row(3)
        var third = seat(r, 3)
        controller.react(3, "🔥")
        step(200)
        var people = infos(3)
        r.seatInfos = [people[1], people[2]]
        compare(seat(r, 3), third, "the same seat after the first left the row")
        fuzzyCompare(third.act, 200 / 1100, 0.02)
    }

    function test_the_lobby_seat_swings_in_only_when_its_person_joins() {
        var joined = createTemporaryObject(lobbySeatComponent, tc, { taken: true, clock: function() { return tc.t } })
        compare(joined.flip, 1)
        compare(joined.turn, 0, "no swing for someone already there")
        compare(findChild(joined, "lobby-seat-painter").glow, 0)

        var empty = createTemporaryObject(lobbySeatComponent, tc, { taken: false, clock: function() { return tc.t } })
        moving = empty
        compare(empty.width, 170)
        fuzzyCompare(empty.height, 187, 0.001)
        var painter = findChild(empty, "lobby-seat-painter")
        step(700)
        fuzzyCompare(painter.glow, 0.75, 0.02)
        step(700)
        fuzzyCompare(painter.glow, 1, 0.02)
        step(1400)
        fuzzyCompare(painter.glow, 0.5, 0.02)
        compare(empty.turn, 0)

        empty.taken = true
        compare(painter.glow, 0)
        fuzzyCompare(empty.turn, 90, 0.01)
        step(112)
        verify(empty.turn > 0 && empty.turn < 90)
        step(288)
        verify(empty.turn < 0, "a little past facing")
        step(320)
        compare(empty.turn, 0)
        empty.taken = false
        compare(empty.flip, 0)
    }
}
