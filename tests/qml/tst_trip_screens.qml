import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The trips page, the trip page and their dialogs on the real entries
// against the test server's trips world, signed in as olive: the cards,
// planning a trip, the rights of each standing, the layout's breakpoint,
// leaving, the add-picks sheet with an over-quota pick, and add-to-trip.
TestCase {
    id: tc
    name: "TripScreens"
    width: 1300
    height: 900
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        Item {
            id: scene
            width: tc.width
            height: tc.height
            property var went: []
            property var router: QtObject {
                function go(location) { scene.went.push(location) }
                function push(location) { scene.went.push(location) }
            }
            property Item snackHost: snack
            SnackHost { id: snack }
        }
    }
    Component { id: tripsScreen; TripsScreen {} }
    Component { id: tripScreen; TripScreen {} }
    Component { id: addToTrip; AddToTripButton {} }

    property var scene: null
    property var screen: null

    function cleanup() {
        // Tooltips and menus go before their window's last frame, so their
        // textures are freed with it.
        mouseMove(tc, 1, 1)
        keyClick(Qt.Key_Escape)
        waitForRendering(tc)
        if (screen) {
            screen.destroy()
            screen = null
        }
        if (scene) {
            scene.destroy()
            scene = null
        }
        wait(0)
        // The software scene graph frees an image's texture at the next
        // frame after the image goes; the window purges its cache only when
        // it is destroyed, after its last frame. Purge and draw once more.
        tc.Window.window.releaseResources()
        tc.Window.window.update()
        waitForRendering(tc, 1000)
        TravelTestHooks.stop()
    }
    function start(role, extra) {
        TravelTestHooks.start(role === undefined ? "owner" : role, ["satellite.v1", "social.v1"])
        TravelTestHooks.control("DELETE", "requests", {})
        if (extra !== undefined)
            TravelTestHooks.control("POST", "travel", extra)
        scene = sceneComponent.createObject(tc)
    }
    function open(component, props) {
        props = props || {}
        props.router = scene.router
        props.width = props.width || tc.width
        props.height = tc.height
        screen = component.createObject(scene, props)
        verify(screen)
        return screen
    }
    function item(name) {
        var found = null
        tryVerify(function() { found = findChild(screen, name); return found !== null })
        return found
    }
    function floating(name) { return findShown(Overlay.overlay, name) }
    function findShown(it, name) {
        if (!it)
            return null
        if (it.objectName === name && it.visible)
            return it
        var kids = it.children
        var inKids = false
        for (var i = 0; i < kids.length; ++i) {
            inKids = inKids || kids[i] === it.contentItem
            var found = findShown(kids[i], name)
            if (found)
                return found
        }
        if (it.contentItem && !inKids)
            return findShown(it.contentItem, name)
        return null
    }
    function shown(name) {
        var f = null
        tryVerify(function() { f = floating(name); return f !== null }, 5000, name)
        return f
    }
    function sent(method, path) {
        var all = TravelTestHooks.requests(path)
        var out = []
        for (var i = 0; i < all.length; ++i)
            if (all[i].method === method)
                out.push(all[i])
        return out
    }
    // The body as sent, keys in their order.
    function bodyOf(record) { return Qt.atob(record.body_b64) }
    function click(it) {
        verify(it)
        waitForRendering(scene)
        mouseClick(it)
    }
    // A trip of the world where olive stands as the test says.
    function worldWith(id, name, oliveStatus, organizer, state, extra) {
        var trip = { id: id, name: name, starts_on: "2026-08-01", ends_on: "2026-08-04",
                     state: state, organizer_id: organizer,
                     members: [{ user_id: organizer, status: "accepted" }], items: [] }
        if (organizer !== 1)
            trip.members.push({ user_id: 1, status: oliveStatus })
        for (var k in extra)
            trip[k] = extra[k]
        return { trips: [trip] }
    }

    function test_theTripsPage() {
        start("owner")
        open(tripsScreen)
        var coast = item("trip-3")
        compare(findChild(coast, "trip-pick-count").text, "1 pick")
        verify(findChild(coast, "trip-card-meter").visible)
        verify(item("plan-trip").visible, "an admin plans trips")
        // Invited to Ada's trip: the bar and no meter, even when it is known.
        var adas = item("trip-5")
        verify(!findChild(adas, "trip-card-meter").visible)
        var accept = findChild(adas, "accept-trip-5")
        verify(accept.visible)
        click(accept)
        tryVerify(function() { return sent("POST", "/api/trips/5/accept").length === 1 })
        // The card (drawn anew after the refetch) leads to its page.
        tryVerify(function() { return findChild(screen, "trip-3") !== coast })
        click(findChild(item("trip-3"), "trip-pick-count"))
        compare(scene.went, ["/trips/3"])
    }

    function test_aMemberSeesNoPlanButton() {
        start("member")
        open(tripsScreen)
        item("trip-3")
        verify(!item("plan-trip").visible)
    }

    function test_planningATrip() {
        start("owner")
        open(tripsScreen)
        item("trip-3")
        click(item("plan-trip"))
        var name = shown("trip-name-field")
        // The popup itself is the screen's child object.
        var dialog = findChild(screen, "plan-trip-dialog")
        verify(dialog)
        tryVerify(function() { return name.activeFocus })
        // The world's one paired box is chosen at first.
        tryCompare(dialog, "boxId", 7)
        name.text = "   "
        click(shown("create-trip"))
        compare(shown("plan-trip-error").text, "Give the trip a name and dates.")
        compare(sent("POST", "/api/trips").length, 0)

        name.text = "Beach week"
        dialog.first = new Date(2026, 6, 5)
        dialog.last = new Date(2026, 6, 5)
        compare(shown("trip-dates").text, "Sun, Jul 5 to Sun, Jul 5")
        // "Choose later" after the default: the trip goes without a box.
        shown("trip-box").activated(0)
        var ada = shown("trip-person-2")
        var sam = shown("trip-person-3")
        click(ada)
        click(sam)
        click(ada)
        click(ada)
        click(shown("create-trip"))
        tryVerify(function() { return sent("POST", "/api/trips").length === 1 })
        compare(bodyOf(sent("POST", "/api/trips")[0]),
                '{"name":"Beach week","starts_on":"2026-07-05","ends_on":"2026-07-05","member_ids":[3,2]}')
        tryVerify(function() { return scene.went.length === 1 })
        verify(/^\/trips\/\d+$/.test(scene.went[0]), scene.went[0])
        tryVerify(function() { return floating("trip-name-field") === null })
    }

    function test_rightsOfAnInvitedMember() {
        start("member", worldWith(20, "Lake", "invited", 2, "planning", {}))
        open(tripScreen, { route: { args: { id: 20 } } })
        tryCompare(item("trip-name"), "text", "Lake")
        verify(findChild(screen, "accept-trip-20").visible)
        verify(!item("your-picks").visible)
        verify(!item("add-picks").visible)
        var invite = findChild(screen, "invite-to-trip")
        verify(!invite || !invite.visible)
        // The menu opens with no entries.
        click(item("trip-menu"))
        tryVerify(function() { return findChild(screen, "trip-menu-list").opened })
        verify(!item("trip-menu-settings").visible)
        verify(!item("trip-menu-leave").visible)
        verify(!item("trip-menu-delete").visible)
    }

    function test_theOrganizersPageAndItsBreakpoint() {
        start("owner")
        open(tripScreen, { route: { args: { id: 3 } }, width: 1100 })
        tryCompare(item("trip-name"), "text", "Coast")
        verify(item("add-picks").visible)
        verify(item("invite-to-trip").visible)
        verify(!item("everyone-else").visible, "no items of other members")
        verify(findChild(item("own-picks"), "pick-40"))
        var side = item("trip-side")
        var picks = item("trip-picks")
        tryVerify(function() { return side.x > 0 && side.y === 0 }, 2000, "side by side at 1100")
        screen.width = 1099
        tryVerify(function() { return side.x === 0 && picks.y > 0 }, 2000, "stacked at 1099, the side first")
        click(item("trip-menu"))
        tryVerify(function() { return item("trip-menu-settings").visible })
        verify(!item("trip-menu-leave").visible, "the organizer never leaves")
        verify(item("trip-menu-delete").visible)
        keyClick(Qt.Key_Escape)
    }

    function test_leavingAsksFirst() {
        start("member", worldWith(21, "Ski", "accepted", 2, "packing", {}))
        open(tripScreen, { route: { args: { id: 21 } } })
        tryCompare(item("trip-name"), "text", "Ski")
        click(item("trip-menu"))
        click(shown("trip-menu-leave"))
        // Dismissed: nothing sent, the page stays.
        keyClick(Qt.Key_Escape)
        wait(100)
        compare(sent("DELETE", "/api/trips/21/members/1").length, 0)
        compare(scene.went.length, 0)
        click(item("trip-menu"))
        click(shown("trip-menu-leave"))
        compare(shown("confirm-action-title").text, "Leave Ski?")
        click(shown("confirm-action"))
        tryVerify(function() { return sent("DELETE", "/api/trips/21/members/1").length === 1 })
        tryCompare(scene, "went", ["/trips"])
    }

    function test_decliningFromTheTripPage() {
        start("member", worldWith(23, "Dunes", "invited", 2, "planning", {}))
        open(tripScreen, { route: { args: { id: 23 } } })
        tryCompare(item("trip-name"), "text", "Dunes")
        click(item("decline-trip-23"))
        tryVerify(function() { return sent("POST", "/api/trips/23/decline").length === 1 })
        compare(sent("POST", "/api/trips/23/accept").length, 0)
        // The refetched trip no longer invites her.
        tryVerify(function() { var b = findChild(screen, "decline-trip-23"); return !b || !b.visible })
    }

    function test_keepingAndClearingATripThatCameHome() {
        start("owner", worldWith(22, "Lake", "accepted", 1, "home",
                                 { summary: { movies: 2, episodes: 1, nights_together: 3, synced: false } }))
        open(tripScreen, { route: { args: { id: 22 } } })
        tryCompare(item("trip-summary"), "text", "2 movies, 1 episode, 3 nights together")
        verify(item("trip-still-sending").visible)
        // Clearing asks first; dismissed, nothing is sent.
        click(item("clear-trip"))
        compare(shown("confirm-action-title").text, "Clear Lake?")
        keyClick(Qt.Key_Escape)
        wait(100)
        compare(sent("POST", "/api/trips/22/finish").length, 0)
        click(item("clear-trip"))
        click(shown("confirm-action"))
        tryVerify(function() { return sent("POST", "/api/trips/22/finish").length === 1 })
        compare(bodyOf(sent("POST", "/api/trips/22/finish")[0]), '{"keep":false}')
        tryCompare(item("snack-host"), "text", "The box clears it on its next check-in.")
        // Done now: its line, and nothing left to choose.
        tryCompare(item("trip-kept"), "text", "Cleared from the box.")
        verify(!item("keep-trip").visible)
    }

    function test_keepingAsksNothing() {
        start("owner", worldWith(24, "Hills", "accepted", 1, "home", {}))
        open(tripScreen, { route: { args: { id: 24 } } })
        tryCompare(item("trip-summary"), "text", "The box has no summary for this trip.")
        verify(!item("trip-still-sending").visible)
        click(item("keep-trip"))
        tryVerify(function() { return sent("POST", "/api/trips/24/finish").length === 1 })
        compare(bodyOf(sent("POST", "/api/trips/24/finish")[0]), '{"keep":true}')
        tryCompare(item("trip-kept"), "text", "Kept on the box for next time.")
    }

    function test_deletingGoesToTheTripsEvenWhenItFails() {
        start("owner", worldWith(25, "Reef", "accepted", 1, "planning", {}))
        open(tripScreen, { route: { args: { id: 25 } } })
        tryCompare(item("trip-name"), "text", "Reef")
        TravelTestHooks.control("POST", "next", { path: "/api/trips/25", method: "DELETE", status: 500 })
        click(item("trip-menu"))
        click(shown("trip-menu-delete"))
        compare(shown("confirm-action-title").text, "Delete Reef?")
        click(shown("confirm-action"))
        tryVerify(function() { return sent("DELETE", "/api/trips/25").length === 1 })
        tryCompare(scene, "went", ["/trips"])
    }

    function test_picksThatDoNotFitOfferTheSmallerVersion() {
        start("owner")
        open(tripScreen, { route: { args: { id: 3 } } })
        tryCompare(item("trip-name"), "text", "Coast")
        click(item("add-picks"))
        compare(shown("add-picks-title").text, "Add to Coast")
        // The organizer travels and edits: the choice, at "My picks".
        verify(shown("pick-for-mine").visible)
        // Suggestions before any search.
        shown("suggestions-our_list")
        shown("trip-search").text = "Beta"
        var result = shown("result-2")
        compare(findChild(result, "pick-meta").visible, false, "a film has no note")
        click(findChild(result, "pick-action"))
        var text = shown("doesnt-fit-text")
        verify(text.text.indexOf("It needs 293 KB and 4.9 KB is left.") === 0, text.text)
        click(shown("take-smaller"))
        tryVerify(function() { return sent("POST", "/api/trips/3/items").length === 2 })
        var bodies = sent("POST", "/api/trips/3/items")
        compare(bodyOf(bodies[0]), '{"title_id":2,"family":false,"source":"pick"}')
        compare(bodyOf(bodies[1]), '{"family":false,"source":"pick","media_file_id":13}')
        tryVerify(function() { return findChild(shown("result-2"), "pick-action").tip === "Added" })
        click(shown("add-picks-done"))
        tryVerify(function() { return floating("add-picks-title") === null })
    }

    function test_invitingThroughThePicker() {
        start("owner")
        open(tripScreen, { route: { args: { id: 3 } } })
        tryCompare(item("trip-name"), "text", "Coast")
        // Cancel sends nothing.
        click(item("invite-to-trip"))
        click(shown("pick-people-cancel"))
        tryVerify(function() { return floating("pick-people-cancel") === null })
        compare(sent("POST", "/api/trips/3/members").length, 0)
        // Olive's connections not on the trip: Sam only.
        click(item("invite-to-trip"))
        verify(shown("person-3"))
        compare(floating("person-2"), null, "Ada is on the trip already")
        click(shown("person-3"))
        click(shown("pick-people-done"))
        tryVerify(function() { return sent("POST", "/api/trips/3/members").length === 1 })
        compare(bodyOf(sent("POST", "/api/trips/3/members")[0]), '{"user_ids":[3]}')
        // Now everyone she knows is there.
        tryVerify(function() { return findChild(screen, "trip-member-3") !== null })
        click(item("invite-to-trip"))
        verify(shown("pick-people-none"))
        click(shown("pick-people-done"))
        wait(100)
        compare(sent("POST", "/api/trips/3/members").length, 1, "Done with nobody sends nothing")
    }

    function test_settingsSendEverythingOnce() {
        start("owner")
        // Trip 4 has no box; the world has one paired.
        open(tripScreen, { route: { args: { id: 4 } } })
        tryCompare(item("trip-name"), "text", "Old trip")
        click(item("trip-menu"))
        click(shown("trip-menu-settings"))
        compare(shown("family-share-line").text, "Family picks get 50% of the box")
        verify(!floating("family-share-size"), "no size while the meter is not known")
        click(shown("trip-settings-save"))
        tryVerify(function() { return sent("PATCH", "/api/trips/4").length === 1 })
        compare(bodyOf(sent("PATCH", "/api/trips/4")[0]),
                '{"name":"Old trip","starts_on":"2025-07-01","ends_on":"2025-07-03","no_box":true,"family_pct":50,"standing_picks":false}')
        tryVerify(function() { return floating("trip-settings-save") === null })
    }

    function test_addToTripFromTheTitlePage() {
        start("owner")
        scene.snackHost = null
        var film = TravelTestHooks.titleDetail({ id: 1, kind: "movie", name: "Alpha Film" })
        var button = addToTrip.createObject(scene, { detail: film })
        tryVerify(function() { return button.visible }, 5000, "olive's open trip: Coast")
        click(button)
        var entry = shown("add-to-trip-0")
        compare(entry.text, "Add to Coast")
        compare(findShown(Overlay.overlay, "add-to-trip-1"), null, "a film has one entry per trip")
        button.detail = TravelTestHooks.titleDetail({ id: 3, kind: "show", name: "Gamma Show" })
        button.episode = TravelTestHooks.episode({ id: 301, season_number: 1, episode_number: 2 })
        tryVerify(function() { return floating("add-to-trip-2") !== null })
        compare(floating("add-to-trip-0").text, "Coast: S01E02")
        compare(floating("add-to-trip-1").text, "Coast: The next 6 episodes")
        compare(floating("add-to-trip-2").text, "Coast: All of season 1")
        click(floating("add-to-trip-1"))
        tryVerify(function() { return sent("POST", "/api/trips/3/items").length === 1 })
        compare(bodyOf(sent("POST", "/api/trips/3/items")[0]), '{"title_id":3,"next_episodes":6}')
        button.destroy()
    }
}
