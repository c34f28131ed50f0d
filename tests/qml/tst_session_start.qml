import QtQuick
import QtTest
import Ombla

// The start sequence and the countdown on a server clock the test steps:
// black, then the intro from 7.5 s to 3 s before the start, then 3-2-1 and
// done once; the waiting view with the intro off; the intro's people.
TestCase {
    id: tc
    name: "SessionStart"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    property double clock: 0
    property int dones: 0

    function person(id, name) { return { id: id, name: name, displayName: name } }

    Component {
        id: sequenceComponent
        TogetherStartSequence {
            width: tc.width
            height: tc.height
            now: function() { return tc.clock }
            subtitle: "Friday · with Ana"
            onDone: tc.dones += 1
        }
    }
    Component {
        id: countdownComponent
        TogetherCountdown {
            width: tc.width
            height: tc.height
            now: function() { return tc.clock }
            label: "Resuming together"
            onDone: tc.dones += 1
        }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var f = find(kids[i], name)
            if (f)
                return f
        }
        return null
    }
    function shown(root, name) {
        tryVerify(function() { return find(root, name) !== null }, 5000, "no " + name)
        return find(root, name)
    }
    function make(props) {
        dones = 0
        var s = createTemporaryObject(sequenceComponent, tc, props)
        verify(s)
        return s
    }

    function test_intro_runs_from_seven_and_a_half_to_three_seconds_before() {
        clock = 0
        var s = make({ target: 10000, introOn: true, people: [person(1, "Ana"), person(2, "Ben")],
                       names: ["Ana", "Ben"] })
        compare(s.phase, "intro")
        compare(s.frame.t, 0)
        // The first frame of the intro is all black: nothing has entered.
        var names = shown(s, "intro-names")
        compare(names.opacity, 0)
        clock = 2500
        wait(50)
        compare(s.frame.t, 0)
        clock = 4750
        tryVerify(function() { return Math.abs(s.frame.t - 0.5) < 1e-9 })
        clock = 6999
        tryVerify(function() { return s.frame.t > 0.999 })
        compare(s.phase, "intro", "3001 ms before is still the intro")
        clock = 7000
        tryCompare(s, "phase", "countdown")
        var three = shown(s, "countdown-3")
        // A fresh second starts at 1.7 times its size.
        compare(three.parent.scale, 1.7)
        compare(find(s, "countdown-label").text, "STARTING TOGETHER")
        compare(find(s, "countdown-subtitle").text, "Friday · with Ana")
        clock = 8000
        shown(s, "countdown-2")
        clock = 9000
        shown(s, "countdown-1")
        // Time running back does not bring the intro back.
        clock = 5000
        wait(50)
        compare(s.phase, "countdown")
        clock = 10000
        tryCompare(tc, "dones", 1)
        clock = 10500
        wait(100)
        compare(dones, 1, "done once")
    }

    function test_with_the_intro_off_the_waiting_view_shows() {
        clock = 0
        var s = make({ target: 10000, introOn: false })
        var waiting = shown(s, "together-waiting")
        compare(waiting.children[0].text, "STARTING TOGETHER")
        verify(find(s, "together-intro") === null)
        clock = 6999
        wait(50)
        compare(s.phase, "waiting")
        clock = 7000
        tryCompare(s, "phase", "countdown")
        shown(s, "countdown-3")
    }

    function test_a_start_already_past_is_done_on_its_first_frame_once() {
        clock = 20000
        var s = make({ target: 10000, introOn: true })
        compare(s.phase, "done")
        tryCompare(tc, "dones", 1)
        wait(100)
        compare(dones, 1)
        var c = createTemporaryObject(countdownComponent, tc, { target: 10000 })
        tryCompare(tc, "dones", 2)
        wait(100)
        compare(dones, 2)
        tryCompare(shown(c, "countdown-content"), "opacity", 0)
    }

    function test_countdown_fires_again_for_a_new_target_and_shows_the_heart_far_ahead() {
        clock = 0
        dones = 0
        var c = createTemporaryObject(countdownComponent, tc, { target: 9500, theme: "velvet" })
        shown(c, "countdown-heart")
        compare(c.face.n, 9)
        compare(c.face.b, 0.5)
        clock = 6500
        shown(c, "countdown-3")
        clock = 9500
        tryCompare(tc, "dones", 1)
        c.target = 12000
        shown(c, "countdown-3")
        clock = 12000
        tryCompare(tc, "dones", 2)
    }

    function test_people_of_the_intro() {
        var cases = [
            { people: [person(1, "Ana")], arc: false, names: "Ana" },
            { people: [person(1, "Ana"), person(2, "Ben")], arc: false, names: "Ana & Ben" },
            { people: [person(1, "Ana"), person(2, "Ben"), person(3, "Cy")], arc: true, names: "Ana, Ben & Cy" },
            { people: [person(1, "A"), person(2, "B"), person(3, "C"), person(4, "D"),
                       person(5, "E"), person(6, "F"), person(7, "G")], arc: true, names: "A, B, C & 4 more" },
        ]
        for (var k = 0; k < cases.length; ++k) {
            var c = cases[k]
            clock = 0
            var names = c.people.map(function(p) { return p.name })
            // 4.5 s before: everyone has arrived.
            var s = make({ target: 4500, introOn: true, people: c.people, names: names, romantic: k === 1 })
            compare(shown(s, "intro-names").text, c.names)
            compare(find(s, "intro-arc") !== null, c.arc, "arc for " + c.people.length)
            if (c.arc) {
                var placed = 0
                for (var i = 0; i < c.people.length; ++i)
                    if (find(s, "intro-arc-" + c.people[i].id) !== null)
                        ++placed
                compare(placed, Math.min(6, c.people.length))
            } else {
                var first = shown(s, "intro-person-1")
                verify(first.x + first.width / 2 < s.width / 2, "the first on the left")
                compare(find(s, "intro-person-2") !== null, c.people.length === 2)
            }
            verify(find(s, k === 1 ? "intro-heart" : "intro-popcorn") !== null)
            s.destroy()
            wait(0)
        }
    }
}
