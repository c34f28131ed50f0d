import QtQuick
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: tc
    name: "PhoneCompanion"
    width: 390
    height: 844
    visible: true
    when: windowShown

    QtObject {
        id: fakeRouter
        property var pushed: []
        function go(location) {}
        function push(location) { pushed = pushed.concat([location]) }
        function canPop() { return true }
        function pop() { return true }
    }

    Component {
        id: screenComponent
        CompanionScreen { width: 390; height: 780; router: fakeRouter; route: ({ args: { device: 7 } }) }
    }
    Component {
        id: barComponent
        NowWatchingBar { width: 366; router: fakeRouter }
    }

    function cleanup() {
        PhoneTestHooks.stop()
    }

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var found = findByName(kids[i], name)
            if (found)
                return found
        }
        return null
    }
    function findAll(item, name, out) {
        if (item.objectName === name)
            out.push(item)
        for (var i = 0; i < item.children.length; ++i)
            findAll(item.children[i], name, out)
        return out
    }

    function den(extra) {
        var item = { device_id: 7, device_name: "Den TV", tv_mode: true, media_file_id: 5, title_id: 3,
                     title: "Dune", episode: { season: 1, episode: 2, name: "Pilot" },
                     position_s: 100, duration_s: 3600, paused: false, controllable: true,
                     updated_at: new Date(PhoneTestHooks.wallMs()).toISOString() }
        for (var k in extra)
            item[k] = extra[k]
        return item
    }

    function test_barFollowsTheFirstItemAndOpensItsPage() {
        PhoneTestHooks.start({})
        var bar = createTemporaryObject(barComponent, tc)
        compare(bar.height, 0)
        PhoneTestHooks.setNowPlaying([den({})])
        tryCompare(bar.follow, "hasItem", true)
        compare(bar.follow.titleLine, "Dune \u00b7 S1 E2 \u00b7 Pilot")
        var line = findByName(bar, "now-watching-progress")
        var before = line.width
        PhoneTestHooks.advance(36000)
        tryVerify(function() { return line.width > before }, 2000, "the line follows the extrapolated position")
        waitForRendering(bar)
        mouseClick(findByName(bar, "now-watching-toggle"))
        tryVerify(function() { return PhoneTestHooks.commands().length === 1 })
        compare(PhoneTestHooks.commands()[0].command, { action: "toggle" })
        mouseClick(bar, 60, 30)
        compare(fakeRouter.pushed, ["/companion/7"])
        PhoneTestHooks.live("now_playing_ended", { device_id: 7 })
        tryCompare(bar.follow, "hasItem", false)
    }

    function test_pageFollowsTheDeviceAndKeepsItsLastItem() {
        PhoneTestHooks.start({})
        var page = createTemporaryObject(screenComponent, tc)
        tryCompare(findByName(page, "companion-empty"), "visible", true)
        compare(findByName(page, "companion-heading").text, "Now watching")
        PhoneTestHooks.live("now_playing", den({ duration_s: 0 }))
        tryCompare(findByName(page, "companion-heading"), "text", "On Den TV")
        // Duration 0: a disabled bar at 0, the left time running on.
        var seek = findByName(page, "companion-seek")
        verify(!seek.enabled)
        compare(seek.value, 0)
        PhoneTestHooks.advance(5000)
        tryCompare(findByName(page, "companion-time-left"), "text", "1:45")
        compare(findByName(page, "companion-time-right").text, "-0:00")
        verify(findByName(page, "companion-controls").visible)

        PhoneTestHooks.live("now_playing", den({}))
        tryVerify(function() { return seek.enabled })
        PhoneTestHooks.live("now_playing_ended", { device_id: 7 })
        tryCompare(findByName(page, "companion-stopped"), "visible", true)
        verify(!findByName(page, "companion-controls").visible)
        verify(!findByName(page, "companion-not-listening").visible)
        verify(seek.enabled, "the last item's seek bar stays draggable")
        compare(findByName(page, "companion-title").text, "Dune")
    }

    function test_controlsAndTheUndeliveredLine() {
        PhoneTestHooks.start({})
        var page = createTemporaryObject(screenComponent, tc)
        PhoneTestHooks.live("now_playing", den({}))
        tryCompare(findByName(page, "companion-controls"), "visible", true)
        PhoneTestHooks.setDelivered(false)
        page.follow.send({ action: "seek", delta_s: 10 })
        tryCompare(findByName(page, "companion-error"), "text", "Den TV didn't get that.")
        PhoneTestHooks.setDelivered(true)
        page.follow.release(754.2)
        tryCompare(findByName(page, "companion-error"), "visible", false)
        compare(PhoneTestHooks.commands()[1].command, { action: "seek", position_s: 754.2 })
        PhoneTestHooks.live("now_playing", den({ controllable: false }))
        tryCompare(findByName(page, "companion-not-listening"), "visible", true)
        verify(!findByName(page, "companion-controls").visible)
        verify(!findByName(page, "companion-seek").enabled)
    }

    function message(id, user, text) {
        return { id: id, session_id: "s1", user: user, text: text }
    }

    function test_togetherPanel() {
        PhoneTestHooks.start({})
        PhoneTestHooks.chatItems(45)
        PhoneTestHooks.setSendAnswer(message("m99", { id: 1, display_name: "Olive" }, "hi"))
        var page = createTemporaryObject(screenComponent, tc)
        PhoneTestHooks.live("now_playing", den({ together: { session_id: "s1", participants: [
            { id: 1, display_name: "Olive" }, { id: 9, display_name: "" }, { id: 2, display_name: "Ada" }] } }))
        var panel = null
        tryVerify(function() { panel = findByName(page, "companion-together"); return panel !== null })
        var together = panel.together
        tryCompare(together, "heldCount", 45)
        compare(together.messages.length, 30)
        compare(together.messages[0].text, "line 16")
        compare(together.messages[29].text, "line 45")
        var people = findAll(panel, "companion-person", []).map(function(p) { return p.text })
        tryVerify(function() { people = findAll(panel, "companion-person", []).map(function(p) { return p.text }); return people.length === 3 })
        compare(people, ["You", "Someone", "Ada"])
        compare(together.reactions.length, 8)
        verify(together.sounds.length <= 12)

        // Sent and then heard live: one line.
        together.chat("  hi ")
        tryCompare(together, "heldCount", 46)
        PhoneTestHooks.live("chat", message("m99", { id: 1, display_name: "Olive" }, "hi"))
        compare(together.heldCount, 46)
        compare(together.messages[29].label, "You")
        PhoneTestHooks.live("chat", message("m100", { id: 2, display_name: "Ada" }, "<b>yo</b>"))
        tryCompare(together, "heldCount", 47)
        compare(together.messages[29].text, "<b>yo</b>")
        PhoneTestHooks.live("chat", { id: "m101", session_id: "other", user: { id: 2 }, text: "elsewhere" })
        compare(together.heldCount, 47)

        together.react("\uD83D\uDD25")
        tryCompare(together, "status", "Sent \uD83D\uDD25")
        var posted = PhoneTestHooks.reactionsPosted()[0]
        compare(posted.episode_id, 77)
        compare(posted.session_id, "s1")
        compare(posted.title_id, 3)
        PhoneTestHooks.setFailReactions(true)
        together.react("\uD83D\uDC40")
        tryCompare(together, "status", "Couldn't send that reaction.")

        // The device stops: the panel goes with the playing form.
        PhoneTestHooks.live("now_playing_ended", { device_id: 7 })
        tryVerify(function() { return findByName(page, "companion-together") === null })
    }
}
