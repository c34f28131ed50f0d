import QtQuick
import QtTest
import Ombla
import OmblaTest

// The couple strip on home: what it is made of and how wide its cards
// are, the group strip's counts and dimmed avatars, and the minute at
// which someone's clock passes 23:00.
Item {
    id: page
    width: 1440
    height: 900

    Component {
        id: stripComponent
        CoupleHomeStrip { width: page.width }
    }

    function person(id, zone, name) {
        return {user: {id: id, username: name || ("p" + id), display_name: name || ("P" + id)},
                timezone: zone, place_shared: true}
    }
    // The page width whose available width (less both gutters) is w.
    function pageFor(w) {
        for (var x = w; x < w + 400; ++x)
            if (x - 2 * Theme.pageGutter(x) === w)
                return x
        return -1
    }

    TestCase {
        name: "CoupleHomeStrip"
        when: windowShown

        function cleanup() { ClocksTestHooks.stop() }
        function open(world, pageWidth) {
            ClocksTestHooks.start(world)
            var strip = createTemporaryObject(stripComponent, page, {pageWidth: pageWidth || page.width})
            ClocksTestHooks.advance(0)
            waitForRendering(strip)
            return strip
        }
        function find(item, name) {
            var found = findChild(item, name)
            verify(found !== null, "no " + name)
            return found
        }
        function shown(item, name) {
            var found = findChild(item, name)
            return found !== null && found.visible
        }

        function test_composition_data() {
            var three = [page.person(2, "Europe/London"), page.person(3, "Asia/Tokyo"),
                         page.person(4, "Asia/Kolkata")]
            return [
                {tag: "nobody", world: {people: []}, strip: false},
                {tag: "the switcher alone", world: {people: [], switcher: true}, strip: true,
                 group: false, cards: [], button: ""},
                {tag: "someone shares, nothing pinned", world: {people: three.slice(0, 1)}, strip: true,
                 group: false, cards: [], button: "add-clock"},
                {tag: "two pinned at 350", width: 350, world: {people: three, pinned: [4, 2]},
                 strip: true, group: false, cards: [4, 2], cardWidth: 350, button: "edit-clocks"},
                {tag: "three pinned at 530", width: 530, world: {people: three, pinned: [2, 3, 4]},
                 strip: true, group: true, groupWidth: 530, cards: [], button: "edit-clocks"},
                {tag: "three pinned, wide", world: {people: three, pinned: [2, 3, 4]},
                 strip: true, group: true, groupWidth: 520, cards: [], button: "edit-clocks"},
            ]
        }
        function test_composition(data) {
            var strip = open(data.world, data.width ? page.pageFor(data.width) : page.width)
            compare(strip.visible, data.strip)
            if (!data.strip)
                return
            compare(shown(strip, "clock-strip"), data.group)
            if (data.group)
                compare(find(strip, "clock-strip").width, data.groupWidth)
            for (var i = 0; i < data.cards.length; ++i) {
                var card = find(strip, "clock-" + data.cards[i])
                verify(card.visible)
                compare(card.width, data.cardWidth)
            }
            compare(shown(strip, "add-clock"), data.button === "add-clock")
            compare(shown(strip, "edit-clocks"), data.button === "edit-clocks")
        }

        function test_group_counts_and_dims() {
            // 23:30 UTC: asleep in UTC (23:30) and Kolkata (05:00), awake in Tokyo (08:30).
            var strip = open({wallMs: Date.UTC(2026, 0, 15, 23, 30),
                              people: [page.person(2, "UTC"), page.person(3, "Asia/Kolkata"),
                                       page.person(4, "Asia/Tokyo")],
                              pinned: [2, 3, 4]})
            compare(find(strip, "clock-strip-label").text, "2 asleep · 2 awake")
            compare(find(strip, "clock-strip-avatar-2").opacity, 0.5)
            compare(find(strip, "clock-strip-avatar-3").opacity, 0.5)
            compare(find(strip, "clock-strip-avatar-4").opacity, 1)
        }

        function test_eight_people() {
            var people = []
            var ids = []
            for (var i = 1; i <= 8; ++i) {
                people.push(page.person(10 + i, "Europe/Berlin"))
                ids.push(10 + i)
            }
            var strip = open({wallMs: Date.UTC(2026, 0, 15, 12, 0), people: people, pinned: ids})
            for (i = 11; i <= 16; ++i)
                verify(findChild(strip, "clock-strip-avatar-" + i) !== null, "avatar " + i)
            compare(findChild(strip, "clock-strip-avatar-17"), null)
            compare(findChild(strip, "clock-strip-avatar-18"), null)
            compare(find(strip, "clock-strip-label").text, "0 asleep · 9 awake")
            compare(findChild(strip, "clock-11"), null)
            mouseClick(find(strip, "clock-strip"))
            verify(find(strip, "clock-strip-up").visible)
            for (i = 11; i <= 18; ++i)
                compare(find(strip, "clock-" + i).width, 300)
        }

        function test_a_clock_passes_eleven_at_night() {
            var strip = open({wallMs: Date.UTC(2026, 0, 15, 22, 59, 30),
                              people: [page.person(2, "UTC"), page.person(3, "Asia/Tokyo"),
                                       page.person(4, "Asia/Kolkata")],
                              pinned: [2, 3, 4]})
            var label = find(strip, "clock-strip-label")
            compare(label.text, "1 asleep · 3 awake")
            compare(find(strip, "clock-strip-avatar-2").opacity, 1)
            ClocksTestHooks.advance(29999)
            compare(label.text, "1 asleep · 3 awake")
            ClocksTestHooks.advance(1)
            compare(label.text, "2 asleep · 2 awake")
            compare(find(strip, "clock-strip-avatar-2").opacity, 0.5)
        }
    }
}
