import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The phone layout against the real test server: the phone's views on the
// left, on the right the screen of a TV of the same account in TV mode. Network answers
// come on the real clock, so every wait is a bounded try on a state.
TestCase {
    id: tc
    name: "PhoneRelay"
    width: 1040
    height: 844
    visible: true
    when: windowShown

    readonly property int netMs: 10000
    property int tvSelects: 0
    property var views: []

    // The TV's screen beside the phone's: three controls in a row. Its
    // focus moves only while the phone's own fields hold none.
    Item {
        id: tvScreen
        x: 400
        width: 640
        height: 240
        Row {
            x: 40
            y: 80
            spacing: 24
            Repeater {
                id: tvRow
                model: 3
                TvFocusable {
                    objectName: "tv" + index
                    width: 160
                    height: 90
                    onSelected: tc.tvSelects++
                }
            }
        }
    }

    QtObject {
        id: fakeRouter
        property var pushed: []
        function go(location) {}
        function push(location) { pushed = pushed.concat([location]) }
        function canPop() { return true }
        function pop() { return true }
    }
    Component {
        id: remoteComponent
        PhoneRemoteScreen { width: 390; height: 780 }
    }
    Component {
        id: companionComponent
        CompanionScreen { width: 390; height: 700; router: fakeRouter }
    }
    Component {
        id: barComponent
        NowWatchingBar { y: 720; width: 366; router: fakeRouter }
    }
    function make(component, properties) {
        var v = component.createObject(tc, properties || {})
        views = views.concat([v])
        return v
    }
    // What the TV's heartbeat says plays: Alpha Film, 30 s of 600 in.
    function playing(extra) {
        var item = { media_file_id: 11, position_s: 30, duration_s: 600, paused: false, tv_mode: true }
        for (var k in extra)
            item[k] = extra[k]
        return item
    }

    function init() {
        tvSelects = 0
        verify(PhoneRelayHooks.start(tvScreen), "both devices signed in with their live channels")
    }
    function cleanup() {
        // The views go before the devices' registries do.
        for (var i = 0; i < views.length; ++i)
            views[i].destroy()
        views = []
        wait(0)
        PhoneRelayHooks.stop()
    }

    function findAll(item, name, out) {
        if (item.objectName === name)
            out.push(item)
        for (var i = 0; i < item.children.length; ++i)
            findAll(item.children[i], name, out)
        return out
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
    function swipe(pad, from, to) {
        var touch = touchEvent(pad)
        touch.press(0, pad, from.x, from.y).commit()
        touch.move(0, pad, to.x, to.y).commit()
        touch.release(0, pad, to.x, to.y).commit()
    }

    // The phone's remote page, paired by the code the TV shows, typed as a
    // person types it, with a space.
    function pairedRemote() {
        var view = make(remoteComponent)
        var field = null
        tryVerify(function() { field = findByName(view, "remote-code"); return field !== null }, netMs,
                  "no TV yet: the pairing panel")
        var code = PhoneRelayHooks.code()
        field.text = code.substring(0, 3) + " " + code.substring(3)
        waitForRendering(view)
        mouseClick(findByName(view, "remote-pair"))
        tryVerify(function() { return findByName(view, "remote-touchpad") !== null }, netMs,
                  "the paired TV's remote")
        return view
    }

    function test_pairingThenTheTouchpadAndTypingActOnTheTv() {
        var view = pairedRemote()
        var pad = findByName(view, "remote-touchpad")
        var line = findByName(view, "remote-status-line")
        tryCompare(line, "text", "On the TV: Olive, home", netMs, "the TV's report reaches the panel")
        waitForRendering(view)
        tvRow.itemAt(0).forceActiveFocus()
        verify(tvRow.itemAt(0).activeFocus)

        // 100 px right in one move: two steps, from the first control to the third.
        swipe(pad, Qt.point(100, 150), Qt.point(200, 150))
        tryVerify(function() { return PhoneRelayHooks.tvActions().length === 2 }, netMs, "the TV heard " + PhoneRelayHooks.tvActions())
        tryVerify(function() { return tvRow.itemAt(2).activeFocus }, netMs, "the TV's focus moved twice")
        compare(PhoneRelayHooks.tvActions(), ["right", "right"])
        swipe(pad, Qt.point(150, 150), Qt.point(150, 150))
        tryCompare(tc, "tvSelects", 1, netMs, "a tap is OK on the focused control")
        verify(tvRow.itemAt(2).activeFocus)

        // The type sheet: one text after the pause, then the whole of it on search.
        mouseClick(findByName(view, "remote-keyboard"))
        var sheet = view.typeSheet
        tryVerify(function() { return sheet.opened && sheet.field.activeFocus })
        // One edit of the whole word, as a paste makes: keys typed one by one
        // may come further apart than the pause on a busy machine.
        sheet.field.text = "dun"
        sheet.field.textEdited()
        tryVerify(function() { return PhoneRelayHooks.tvTyped().length === 1 }, netMs)
        compare(PhoneRelayHooks.tvTyped(), ["dun"])
        sheet.field.text = "dune"
        keyClick(Qt.Key_Return)
        tryCompare(sheet, "opened", false)
        tryVerify(function() { return PhoneRelayHooks.tvTyped().length === 2 }, netMs)
        compare(PhoneRelayHooks.tvTyped(), ["dun", "dune"])
    }

    function test_theTvPlayerReportsAndTakesThePanelsControls() {
        var view = pairedRemote()
        PhoneRelayHooks.tvPlayer(true)
        var title = null
        tryVerify(function() { title = findByName(view, "remote-now-title"); return title !== null && title.text === "Harbour" },
                  netMs, "the open player's report reaches the panel")
        compare(findByName(view, "remote-time-left").text, "0:03")
        compare(findByName(view, "remote-time-right").text, "-0:57")
        compare(findByName(view, "remote-toggle").tooltip, "Play")
        waitForRendering(view)
        // Commands go as independent requests: each is awaited before the next.
        var controls = [["remote-toggle", "toggle"], ["remote-forward-10", "seekBy 10"], ["remote-mute", "volume none -1"]]
        for (var i = 0; i < controls.length; ++i) {
            mouseClick(findByName(view, controls[i][0]))
            tryVerify(function() { return PhoneRelayHooks.tvPlayerCalls().length === i + 1 }, netMs, controls[i][0])
            compare(PhoneRelayHooks.tvPlayerCalls()[i], controls[i][1])
        }
        verify(findByName(view, "remote-error") === null || !findByName(view, "remote-error").visible,
               "each was delivered")
    }

    function test_theCompanionFollowsTheTvsHeartbeatsAndDrivesItsPlayer() {
        PhoneRelayHooks.tvPlayer(true)
        var page = make(companionComponent, { route: { args: { device: PhoneRelayHooks.tvDeviceId() } } })
        var bar = make(barComponent)
        tryCompare(findByName(page, "companion-empty"), "visible", true, netMs)
        PhoneRelayHooks.tvHeartbeat(playing({}))
        tryCompare(findByName(page, "companion-heading"), "text", "On Den TV", netMs)
        tryCompare(bar.follow, "hasItem", true, netMs)
        compare(findByName(page, "companion-title").text, "Alpha Film")
        compare(findByName(page, "companion-toggle").tooltip, "Pause")
        waitForRendering(page)
        mouseClick(findByName(page, "companion-toggle"))
        tryVerify(function() { return PhoneRelayHooks.tvPlayerCalls().length === 1 }, netMs)
        mouseClick(findByName(page, "companion-back-10"))
        tryVerify(function() { return PhoneRelayHooks.tvPlayerCalls().length === 2 }, netMs)
        mouseClick(findByName(bar, "now-watching-toggle"))
        tryVerify(function() { return PhoneRelayHooks.tvPlayerCalls().length === 3 }, netMs)
        compare(PhoneRelayHooks.tvPlayerCalls(), ["toggle", "seekBy -10", "toggle"])
        verify(!findByName(page, "companion-error").visible)

        // Paused with no length: the play symbol and a disabled bar at 0.
        PhoneRelayHooks.tvHeartbeat(playing({ paused: true, duration_s: 0 }))
        tryCompare(findByName(page, "companion-toggle"), "tooltip", "Play", netMs)
        var seek = findByName(page, "companion-seek")
        verify(!seek.enabled)
        compare(seek.value, 0)
        compare(findByName(page, "companion-time-left").text, "0:30")
        compare(findByName(page, "companion-time-right").text, "-0:00")

        // The TV's stream goes: the next command is not delivered.
        PhoneRelayHooks.tvHeartbeat(playing({}))
        tryVerify(function() { return seek.enabled }, netMs)
        PhoneRelayHooks.tvOffline()
        tryVerify(function() { return !PhoneRelayHooks.tvOnline() }, netMs)
        mouseClick(findByName(page, "companion-toggle"))
        tryCompare(findByName(page, "companion-error"), "text", "Den TV didn't get that.", netMs)
        compare(PhoneRelayHooks.tvPlayerCalls().length, 3)

        // It stops: the last item stays, stopped, its bar still draggable.
        PhoneRelayHooks.tvHeartbeat(null)
        tryCompare(findByName(page, "companion-stopped"), "visible", true, netMs)
        tryCompare(bar.follow, "hasItem", false, netMs)
        verify(!findByName(page, "companion-controls").visible)
        verify(seek.enabled)
        compare(findByName(page, "companion-title").text, "Alpha Film")
    }

    function test_theCompanionTogetherPanelOnTheServersSession() {
        var session = PhoneRelayHooks.together(45)
        verify(session !== "")
        var page = make(companionComponent, { route: { args: { device: PhoneRelayHooks.tvDeviceId() } } })
        PhoneRelayHooks.tvHeartbeat(playing({}))
        var panel = null
        tryVerify(function() { panel = findByName(page, "companion-together"); return panel !== null }, netMs)
        var together = panel.together
        tryCompare(together, "heldCount", 45, netMs)
        compare(together.messages.length, 30)
        compare(together.messages[0].text, "line 16")
        compare(together.messages[29].text, "line 45")
        compare(together.messages[29].label, "Someone")
        var people = []
        tryVerify(function() { people = findAll(panel, "companion-person", []).map(function(p) { return p.text }); return people.length === 2 }, netMs)
        compare(people.sort(), ["Someone", "You"])
        compare(together.reactions.length, 8)
        verify(together.sounds.length > 0 && together.sounds.length <= 12, together.sounds.length)

        // A line sent here comes back as the answer and as the live event: one line.
        var field = findByName(panel, "companion-chat")
        field.text = "  hi "
        var flick = page.pageFlickable
        flick.contentY = Math.max(0, flick.contentHeight - flick.height)
        waitForRendering(page)
        mouseClick(findByName(panel, "companion-send"))
        tryVerify(function() { return together.heldCount === 46 }, netMs, "held " + together.heldCount + ", " + together.status)
        compare(field.text, "")
        // A later line from the TV comes after the first one's event on the same stream.
        PhoneRelayHooks.tvChat(session, "from the couch")
        tryCompare(together, "heldCount", 47, netMs)
        compare(together.messages[28].text, "hi")
        compare(together.messages[28].label, "You")
        compare(together.messages[29].text, "from the couch")

        together.react("\u2764\uFE0F")
        tryCompare(together, "status", "Sent \u2764\uFE0F", netMs)

        PhoneRelayHooks.tvHeartbeat(null)
        tryVerify(function() { return findByName(page, "companion-together") === null }, netMs)
    }
}
