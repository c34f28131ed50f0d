import QtQuick
import QtTest
import Ombla

// The letter rail's view: its height in the space it is given, and that
// keys, clicks and drags reach the pick signal; the bubble and the pop of
// the cards after a landing.
TestCase {
    id: test
    name: "LetterRail"
    when: windowShown
    // Shown, so pointer and key input reach the views.
    visible: true
    width: 200
    height: 900

    Component {
        id: railComponent
        AlphabetRail {
            width: 30
            letters: ["#", "B", "D", "M"]
        }
    }
    Component {
        id: spyComponent
        SignalSpy { signalName: "pick" }
    }
    Component {
        id: popComponent
        ArrivalPop {
            width: 100
            height: 150
            Rectangle { anchors.fill: parent; color: "red" }
        }
    }
    Component {
        id: bubbleComponent
        LetterBubble {}
    }

    function makeRail(props) {
        var p = props || {}
        if (p.height === undefined)
            p.height = 27 * 24
        var rail = createTemporaryObject(railComponent, test, p)
        var spy = createTemporaryObject(spyComponent, test, { target: rail })
        return { rail: rail, spy: spy, strip: findChild(rail, "rail-strip") }
    }

    function test_height_in_its_space_data() {
        return [
            { tag: "room to spare", space: 27 * 30, slot: 24 },
            { tag: "tight", space: 27 * 16, slot: 16 },
            { tag: "too small", space: 27 * 8, slot: 12 },
        ]
    }
    function test_height_in_its_space(data) {
        var r = makeRail({ height: data.space })
        compare(r.strip.height, 27 * data.slot)
        // Centred in what it is given.
        compare(r.strip.y, (data.space - 27 * data.slot) / 2)
    }

    function test_keys_pick() {
        var r = makeRail({ current: "#" })
        r.rail.forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(r.spy.count, 1)
        compare(r.spy.signalArguments[0][0], "B")
        keyClick("m")
        compare(r.spy.signalArguments[1][0], "M")
        keyClick("q") // handled, nothing picked
        compare(r.spy.count, 2)
    }

    function test_click_repeats_and_marker_follows() {
        var r = makeRail({ current: "D" })
        var h = r.rail.slotHeight
        var marker = findChild(r.rail, "rail-marker")
        tryCompare(marker, "y", 4 * h + (h - 20) / 2)
        mouseClick(r.strip, 15, 4.5 * h)
        mouseClick(r.strip, 15, 4.5 * h)
        mouseClick(r.strip, 15, 3.5 * h) // C has no titles
        compare(r.spy.count, 2)
        compare(r.spy.signalArguments[1][0], "D")
        r.rail.current = "M"
        tryCompare(marker, "y", 13 * h + (h - 20) / 2)
    }

    function test_drag_picks_each_change_once() {
        var r = makeRail({})
        var h = r.rail.slotHeight
        mousePress(r.strip, 15, 2.5 * h)
        mouseMove(r.strip, 15, 2.5 * h + 12)
        mouseMove(r.strip, 15, 3.5 * h) // the tie between B and D
        mouseMove(r.strip, 15, 4.4 * h)
        mouseRelease(r.strip, 15, 4.4 * h)
        compare(r.spy.count, 2)
        compare(r.spy.signalArguments[0][0], "B")
        compare(r.spy.signalArguments[1][0], "D")
        verify(!r.rail.railModel.dragging)
    }

    function test_arrival_pops_cards_in_the_range() {
        var inside = createTemporaryObject(popComponent, test, { index: 12 })
        var after = createTemporaryObject(popComponent, test, { index: 16 })
        inside.arrival = [10, 16]
        after.arrival = [10, 16]
        compare(inside.progress, 0)
        compare(after.progress, 1)
        tryCompare(inside, "progress", 1, 3000)
    }

    function test_bubble_cross_fades() {
        var bubble = createTemporaryObject(bubbleComponent, test, { letter: "K" })
        var k = findChild(bubble, "bubble-K")
        verify(k)
        tryCompare(k, "opacity", 1, 3000)
        bubble.letter = "P"
        verify(findChild(bubble, "bubble-P"))
        bubble.letter = undefined
        tryVerify(function() { return findChild(bubble, "bubble-K") === null
                                   && findChild(bubble, "bubble-P") === null }, 3000)
    }
}
