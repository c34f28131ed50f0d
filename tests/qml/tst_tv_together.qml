import QtQuick
import QtTest
import Ombla
import OmblaTest

// The TV together page against the test server: the hint with neither a
// session nor an invitation, an invitation's card with "Not now" that
// drops it at once, Join opening the lobby, the current session over an
// invitation, and the couch lines.
TestCase {
    id: test
    name: "TvTogether"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    Component {
        id: pageMaker
        TvTogetherScreen { width: 1920; height: 1080 }
    }

    readonly property var olive: ({ name: "olive", id: 1, token: true })
    readonly property var ada: ({ name: "ada", id: 2, token: true })

    function person(id, name) { return { id: id, display_name: name } }
    function session(id, myState, extra) {
        var s = {
            id: id, title_id: 1, status: "lobby", seq: 1,
            host: person(3, "Sam"),
            participants: [{ user: person(3, "Sam"), state: "joined" },
                           { user: person(1, "Olive"), state: myState },
                           { user: person(2, "Ada"), state: "joined" }]
        }
        for (var k in extra)
            s[k] = extra[k]
        return s
    }
    function child(item, name) {
        var c = findChild(item, name)
        verify(c, name)
        return c
    }

    function cleanup() {
        TvPagesTestHooks.stop()
    }

    function test_hintThenInvitationThenNotNow() {
        TvPagesTestHooks.start([olive, ada])
        var page = createTemporaryObject(pageMaker, test)
        verify(child(page, "tv-together-hint").visible)
        verify(!child(page, "tv-together-card").visible)
        TvPagesTestHooks.applyTogether(session("s-1", "invited"))
        tryVerify(function() { return child(page, "tv-together-card").visible })
        compare(child(page, "tv-together-lead").text, "Sam invited you")
        compare(child(page, "tv-together-name").text, "something")
        compare(child(page, "tv-together-people").text, "Sam, Olive, Ada")
        compare(child(page, "tv-together-open").text, "Join")
        verify(child(page, "tv-together-not-now").visible)
        verify(!child(page, "tv-together-here").visible, "one watcher")
        child(page, "tv-together-not-now").selected()
        verify(child(page, "tv-together-hint").visible, "dropped before the server answers")
    }

    function test_joinOpensTheLobby() {
        TvPagesTestHooks.start([olive, ada])
        var page = createTemporaryObject(pageMaker, test)
        TvPagesTestHooks.applyTogether(session("s-2", "invited"))
        tryVerify(function() { return child(page, "tv-together-open").text === "Join" })
        child(page, "tv-together-open").selected()
        tryCompare(TvPagesTestHooks, "location", "/together", 5000)
        compare(TvPagesTestHooks.requestCount("POST", "/api/together/s-2/join"), 1)
    }

    function test_theCurrentSessionAndTheCouch() {
        TvPagesTestHooks.start([olive, ada])
        TvPagesTestHooks.seat(["u2"])
        var page = createTemporaryObject(pageMaker, test)
        TvPagesTestHooks.applyTogether(session("s-3", "joined", {
            title: { id: 1, name: "Alpha", kind: "movie" }
        }))
        tryVerify(function() { return child(page, "tv-together-card").visible })
        compare(child(page, "tv-together-lead").text, "Watching together")
        compare(child(page, "tv-together-name").text, "Alpha")
        compare(child(page, "tv-together-open").text, "Open the lobby")
        verify(!child(page, "tv-together-not-now").visible)
        verify(child(page, "tv-together-here").visible)
        compare(child(page, "tv-together-here").text, "On the couch here: Olive, Ada")
        TvPagesTestHooks.applyTogether(session("s-3", "joined", {
            seq: 2,
            couches: [{ lead_id: 2, name: "Den", people: [person(2, "Ada"), person(4, "Kim")] }]
        }))
        tryVerify(function() { return findChild(page, "tv-together-couch-2") !== null })
        compare(child(page, "tv-together-people").text, "Sam, Olive")
        compare(child(page, "tv-together-couch-label").text, "Den: Ada, Kim")
        verify(!child(page, "tv-together-here").visible, "a seat takes the couch line's place")
    }
}
