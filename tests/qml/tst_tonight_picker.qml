import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The reel that picks tonight's title, opened from Our List over a list the
// test publishes, with the spin and the flourish driven frame by frame:
// the first spin, slots that keep their posters while the reel slides, the
// landing with its pick, confetti and a pointer that is painted once, the
// keys, the switch, and the landed pick's action following the downloads.
Item {
    id: page
    width: 1440
    height: 900

    QtObject {
        id: fakeRouter
        property var pushed: []
        function push(l) { pushed = pushed.concat([l]) }
        function go(l) { push(l) }
    }
    Item { id: stage; anchors.fill: parent }
    Component {
        id: screenComponent
        WatchlistScreen { anchors.fill: parent; router: fakeRouter }
    }

    TestCase {
        name: "TonightPicker"
        when: windowShown

        property var screen: null

        function init() {
            CardTestHooks.start()
            fakeRouter.pushed = []
        }
        function cleanup() {
            if (screen) {
                screen.picker.close()
                screen.destroy()
            }
            screen = null
            wait(0)
            CardTestHooks.stop()
        }
        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var f = find(kids[i], name)
                if (f)
                    return f
            }
            if (item.contentItem && item.contentItem !== item) {
                var c = find(item.contentItem, name)
                if (c)
                    return c
            }
            return null
        }
        // Within this test's picker (a closed one may linger until deleted).
        function floating(name) { return find(screen.picker.contentItem, name) }
        function shown(name) {
            var item = floating(name)
            return item !== null && item.visible
        }
        function person(id, name) { return {id: id, username: name, display_name: name} }
        function item(id, users, all, of, kind) {
            return {title: {id: id, kind: kind || "movie", name: "Film " + id}, users: users, all: all, of: of}
        }
        readonly property var me: person(1, "olive")
        readonly property var ada: person(2, "Ada")

        // Our List with those titles, and the picker opened from its button,
        // its first spin started and nothing animating by itself.
        function openPicker(items, group) {
            screen = screenComponent.createObject(stage)
            screen.picker.animated = false
            CardTestHooks.setList(JSON.stringify({items: items}), group || 2)
            var pick = find(screen, "pick-tonight")
            tryVerify(function() { return pick.visible && pick.live })
            mouseClick(pick)
            tryVerify(function() { return screen.picker.opened }, 5000, "the picker opens")
            tryVerify(function() { return screen.picker.reel.spinning }, 5000, "the first spin starts by itself")
            return screen.picker.reel
        }
        // The spin at its end; the pick's panel comes in.
        function land(reel) {
            reel.spinProgress = 1
            verify(reel.landed >= 0)
            tryVerify(function() { return shown("tonight-pick-" + reel.landedItem.title.id) })
        }

        function test_a_spin_slides_posters_then_lands_on_its_pick() {
            var items = []
            for (var i = 0; i < 20; ++i)
                items.push(item(100 + i, [me], false, 2))
            var reel = openPicker(items)
            compare(reel.spinCount, 1)
            verify(reel.travel >= 40 && reel.travel <= 59, "two rounds and the way to the target")
            verify(shown("spinning"))
            compare(floating("tonight-shuffling").text, "Shuffling through 20 titles on Our List")

            // Space while spinning changes nothing.
            var target = reel.target
            keyClick(Qt.Key_Space)
            compare(reel.spinCount, 1)
            compare(reel.target, target)

            // A slot keeps its poster view while the reel slides by less
            // than a slot; the window holds only what can be seen.
            reel.spinProgress = 0.3
            var at = Math.floor(reel.position)
            var view = floating("reel-" + (at + 1))
            verify(view !== null)
            reel.spinProgress = 0.3001
            compare(Math.floor(reel.position), at)
            verify(floating("reel-" + (at + 1)) === view)
            var strip = floating("tonight-reel-strip")
            compare(strip.children.length - 1, TonightReelRules.windowSize(TonightReelRules.geometry(
                floating("tonight-reel").width, floating("tonight-reel").height).reach))
            verify(floating("tonight-reel-motion").visible, "blurred while fast")

            // Every slot shows its own title's face, drawn once for the
            // reel: also the views that came round from the other edge.
            function facesMatch() {
                for (var k = 0; k < strip.children.length; ++k) {
                    var slotView = strip.children[k]
                    if (slotView.slot === undefined)
                        continue
                    var poster = slotView.children[0]
                    var want = reel.itemAt(slotView.slot).title.id
                    if (!poster.face || poster.face.sourceItem.item.title.id !== want)
                        return false
                }
                return true
            }
            compare(reel.faces.length, 20, "a face for each title")
            verify(facesMatch(), "at 0.3")
            reel.spinProgress = 0.55
            verify(facesMatch(), "at 0.55, many slots on")

            var pointer = floating("tonight-reel-pointer")
            tryVerify(function() { return pointer.paints > 0 })
            var paints = pointer.paints
            for (var t = 0.31; t < 0.99; t += 0.07) {
                reel.spinProgress = t
                wait(0)
            }
            compare(pointer.paints, paints, "the pointer swings without painting again")

            land(reel)
            compare(reel.landed, target)
            compare(reel.position, Math.round(reel.position))
            verify(!floating("tonight-reel-motion").visible, "still: no blur")
            tryVerify(function() { return shown("tonight-pick-" + (100 + target)) })
            compare(floating("tonight-pick-name").text, "Film " + (100 + target))
            compare(floating("tonight-who-wants").text, "You added this")
            var centre = floating("reel-" + reel.position)
            compare(centre.look.pick, true)

            // The confetti runs with the flourish and rests outside it.
            var confetti = floating("tonight-reel-confetti")
            var before = confetti.paints
            reel.flourish = 0.4
            tryVerify(function() { return confetti.paints > before && confetti.drawn > 0 })
            verify(centre.look.glow > 0.9, "the pick glows")
            reel.flourish = 1
            tryVerify(function() { return confetti.drawn === 0 })
            var resting = confetti.paints
            reel.flourish = 1
            wait(50)
            compare(confetti.paints, resting)

            // Enter spins again, never onto the same title.
            keyClick(Qt.Key_Return)
            verify(reel.spinning)
            compare(reel.spinCount, 2)
            verify(reel.target !== target)
            land(reel)
            mouseClick(floating("tonight-spin-again"))
            compare(reel.spinCount, 3)

            keyClick(Qt.Key_Escape)
            tryVerify(function() { return !screen.picker.visible })
            verify(!reel.spinning, "closing stops the spin")
        }

        // A list longer than the faces held: the titles the spin shows last
        // have faces; a slot of any other title draws its own.
        function test_a_long_list_draws_the_titles_it_does_not_hold() {
            var items = []
            for (var i = 0; i < 60; ++i)
                items.push(item(200 + i, [me], false, 2))
            var reel = openPicker(items)
            compare(reel.faces.length, 24)
            var strip = floating("tonight-reel-strip")
            var own = 0, shared = 0
            for (var t = 0.1; t < 1; t += 0.2) {
                reel.spinProgress = t
                wait(0)
                for (var k = 0; k < strip.children.length; ++k) {
                    var slotView = strip.children[k]
                    if (slotView.slot === undefined)
                        continue
                    var poster = slotView.children[0]
                    var want = reel.itemAt(slotView.slot).title.id
                    if (reel.faceFor(slotView.slot) >= 0) {
                        compare(poster.face.sourceItem.item.title.id, want)
                        ++shared
                    } else {
                        compare(poster.face, null)
                        var drawn = []
                        for (var c = 0; c < poster.children.length; ++c) {
                            var loaded = poster.children[c].item
                            if (loaded && loaded.posterWidth !== undefined)
                                drawn.push(loaded)
                        }
                        compare(drawn.length, 1, "its own face")
                        compare(drawn[0].item.title.id, want)
                        ++own
                    }
                }
            }
            verify(own > 0 && shared > 0)
            land(reel)
        }

        function test_the_switch_is_there_only_for_a_mixed_list_and_starts_over() {
            var cases = [
                { tag: "none everyone wants", items: [item(1, [me], false, 2), item(2, [ada], false, 2)], shown: false },
                { tag: "all of them", items: [item(1, [me, ada], true, 2), item(2, [me, ada], true, 2)], shown: false },
                { tag: "a couple's mix", items: [item(1, [me, ada], true, 2), item(2, [ada], false, 2), item(3, [me], false, 2)],
                  shown: true, label: "Only ones we both want" },
                { tag: "a group's mix", items: [item(1, [me, ada], true, 4), item(2, [ada], false, 4)],
                  shown: true, label: "Only ones everyone wants" },
            ]
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                var reel = openPicker(c.items)
                var toggle = floating("tonight-only-both")
                compare(toggle.visible, c.shown, c.tag)
                if (c.shown) {
                    compare(toggle.label, c.label, c.tag)
                    verify(!toggle.enabled, "no switching while it spins")
                    land(reel)
                    verify(toggle.enabled)
                    mouseClick(toggle)
                    verify(reel.onlyBoth, c.tag)
                    verify(reel.spinning, "a change spins again")
                    compare(reel.poolSize, 1)
                    compare(reel.position, 0, "from the first slot")
                    compare(floating("tonight-shuffling").text, "Shuffling through 1 title on Our List")
                    land(reel)
                    compare(reel.landedItem.title.id, 1)
                }
                cleanup()
                init()
            }
        }

        function test_the_action_follows_the_downloads_while_open() {
            var reel = openPicker([item(7, [me, ada], true, 2)])
            land(reel)
            var action = floating("tonight-pick-action")
            tryCompare(action, "label", "Download")
            compare(floating("tonight-who-wants").text, "You both want to watch this")
            CardTestHooks.setJobs([{file: 70, title: 7, status: "downloading", done: 426, size: 1000}])
            tryVerify(function() { return shown("tonight-pick-downloading") })
            compare(floating("tonight-pick-downloading").label, "Downloading 43%")
            CardTestHooks.setJobs([{file: 70, title: 7, status: "completed", done: 1000, size: 1000}])
            tryCompare(action, "label", "Play")
            mouseClick(action)
            tryVerify(function() { return !screen.picker.visible })
            compare(fakeRouter.pushed, ["/play/70"])
            cleanup()

            init()
            reel = openPicker([item(8, [ada], false, 2, "show")])
            land(reel)
            tryCompare(floating("tonight-pick-action"), "label", "Choose episodes")
            compare(floating("tonight-who-wants").text, "Ada added this")
            mouseClick(floating("tonight-pick-details"))
            tryCompare(fakeRouter, "pushed", ["/title/8"])
        }
    }
}
