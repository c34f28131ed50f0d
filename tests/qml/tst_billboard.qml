import QtQuick
import QtTest
import Ombla
import OmblaTest

// The home billboard's rotation on the virtual clock: when it rotates, the
// pause under the pointer, dot clicks and a list that gets shorter.
Item {
    id: page
    width: 1440
    height: 900

    Component {
        id: billboardComponent
        HeroBillboard { width: page.width; periodMs: 10000 }
    }

    TestCase {
        name: "Billboard"
        when: windowShown

        function init() { CardTestHooks.start() }
        function cleanup() { CardTestHooks.stop() }

        function titles(n) {
            var out = []
            for (var i = 0; i < n; ++i)
                out.push(CardTestHooks.detail(JSON.stringify({id: i + 1, name: "T" + i, overview: "O"})))
            return out
        }
        function make(n) {
            return createTemporaryObject(billboardComponent, page, {titles: titles(n)})
        }
        function dot(b, i) { return findChild(b, "hero-dot-" + i) }

        function test_one_title_has_no_dots_and_stays() {
            var b = make(1)
            verify(!findChild(b, "hero-dots").visible)
            CardTestHooks.advance(30000)
            compare(b.shown, 0)
        }

        function test_pointer_resting_holds_the_title() {
            var b = make(3)
            b.hovering = true
            CardTestHooks.advance(40000)
            compare(b.shown, 0)
            b.hovering = false
            CardTestHooks.advance(10000)
            compare(b.shown, 1)
        }

        function test_dot_click_keeps_the_timer() {
            var b = make(4)
            CardTestHooks.advance(8000)
            mouseClick(dot(b, 2))
            compare(b.shown, 2)
            CardTestHooks.advance(1900)
            compare(b.shown, 2)
            CardTestHooks.advance(200)
            compare(b.shown, 3)
        }

        function test_shorter_list_wraps() {
            var b = make(5)
            b.index = 4
            b.titles = titles(2)
            compare(b.shown, 0)
            compare(b.detail.card.name, "T0")
            tryCompare(dot(b, 0), "width", 22)
            tryCompare(dot(b, 1), "width", 8)
        }

        function test_heights_in_a_900_window() {
            var b = make(2)
            b.width = 599
            compare(b.height, 648)
            b.width = 600
            compare(b.height, 480)
            b.width = 1600
            compare(b.height, 774)
        }
    }
}
