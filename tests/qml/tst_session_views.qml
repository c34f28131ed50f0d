import QtQuick
import QtTest
import Ombla
import OmblaTest

// The session's views over the video, driven by the records the player
// hands them: the vote card and its buttons, the request prompt and its
// bar, the intermission card on a stepped server clock, the up-next,
// end-of-season, paused and resync views, the pill and the toasts.
TestCase {
    id: tc
    name: "SessionViews"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    property double clock: 0
    property var answers: []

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
    function gone(root, name) {
        tryVerify(function() { return find(root, name) === null }, 5000, name + " still shows")
    }
    function vote(extra) {
        var v = { id: "v1", action: "pause", needed: 3, expires_ms: 60000,
                  by: { id: 2, display_name: "Ana" }, yes: [2], no: [] }
        for (var k in extra)
            v[k] = extra[k]
        return SessionViewHooks.vote(v)
    }

    Component { id: voteComponent; VoteToast { onAnswered: function(yes) { tc.answers.push(yes) } } }
    Component {
        id: promptComponent
        RequestPrompt {
            now: function() { return tc.clock }
            onAnswered: function(accept) { tc.answers.push(accept) }
        }
    }
    Component {
        id: breakComponent
        IntermissionCard {
            width: tc.width
            height: tc.height
            now: function() { return tc.clock }
            myId: 1
            side: Rectangle { objectName: "side-panel"; width: 360; height: 400; color: "#333" }
        }
    }
    Component { id: upNextComponent; UpNextCard {} }
    Component { id: seasonComponent; EndOfSeasonCard {} }
    Component { id: pausedComponent; PartnerPausedCard {} }
    Component { id: resyncComponent; ResyncChip {} }
    Component { id: pillComponent; TogetherPill {} }
    Component { id: toastsComponent; TogetherToasts {} }

    function init() { answers = []; clock = 0 }

    function test_vote_card_lines_buttons_and_closing() {
        var t = createTemporaryObject(voteComponent, tc, { vote: vote({}), myId: 1 })
        compare(shown(t, "vote-line").text, "Ana wants to pause · 1/3 ✓ · Vote:")
        // Click once the card has grown into place.
        tryCompare(find(t, "vote-v1"), "scale", 1)
        var yesButton = shown(t, "vote-yes")
        // The row places its buttons after the line's text has been laid out.
        tryVerify(function() { return yesButton.x > 100 })
        mouseClick(yesButton)
        compare(answers, [true])
        mouseClick(shown(t, "vote-no"))
        compare(answers, [true, false])
        // The optimistic copy with my answer: the buttons go, the count moves.
        t.vote = vote({ yes: [2, 1] })
        compare(find(t, "vote-line").text, "Ana wants to pause · 2/3 ✓")
        gone(t, "vote-yes")
        t.vote = vote({ yes: [2, 1, 4] })
        compare(find(t, "vote-line").text, "Ana wants to pause · 3/3 ✓ · passed ✓")
        t.vote = vote({ yes: [2], status: "failed" })
        compare(find(t, "vote-line").text, "Ana wants to pause · 1/3 ✓ · not this time")
        t.vote = undefined
        gone(t, "vote-v1")
        // My own proposal: no buttons; signed out: no buttons, no "Vote:".
        t.vote = vote({ by: { id: 1, display_name: "Me" }, yes: [1] })
        compare(shown(t, "vote-line").text, "You want to pause · 1/3 ✓")
        verify(find(t, "vote-yes") === null)
        t.myId = undefined
        t.vote = vote({ id: "v2", action: "seek", position_s: 3725.6, by: { id: 3, display_name: "" }, yes: [] })
        compare(shown(t, "vote-line").text, "Someone wants to jump to 1:02:06 · 0/3 ✓")
        verify(find(t, "vote-yes") === null)
    }

    function test_request_prompt_texts_answers_and_the_capped_bar() {
        var cases = [
            { r: { id: "r1", kind: "rewind", from: { id: 2, display_name: "Ben" }, expires_ms: 45000 },
              text: "Ben wants to see that again 🔁", bar: 1 },
            { r: { id: "r2", kind: "switch", from: { id: 2, display_name: "" }, expires_ms: 4000 },
              text: "Someone wants to switch to something else", bar: 0.5 },
            { r: { id: "r3", kind: "switch", from: { id: 2, display_name: "Ben" }, expires_ms: 20000,
                   title: { id: 4, name: "Heat" } },
              text: "Ben wants to switch to Heat", bar: 1 },
            { r: { id: "r4", kind: "rewind", from: { id: 2, display_name: "Ben" }, expires_ms: 0 },
              text: "Ben wants to see that again 🔁", bar: 0 },
        ]
        for (var i = 0; i < cases.length; ++i) {
            var c = cases[i]
            var p = createTemporaryObject(promptComponent, tc, { request: SessionViewHooks.request(c.r) })
            compare(shown(p, "request-text").text, c.text)
            compare(find(p, "request-poster") !== null, c.r.title !== undefined)
            var bar = find(p, "request-bar")
            verify(Math.abs(bar.fraction - c.bar) < 0.05, c.r.id + " bar " + bar.fraction)
            if (c.bar > 0)
                tryVerify(function() { return bar.fraction < c.bar }, 5000, "the bar drains")
            p.destroy()
        }
        var q = createTemporaryObject(promptComponent, tc, {
            request: SessionViewHooks.request({ id: "r5", from: { id: 2, display_name: "Ben" }, expires_ms: 9000 }) })
        mouseClick(shown(q, "request-accept"))
        mouseClick(shown(q, "request-not-now"))
        compare(answers, [true, false])
    }

    function test_intermission_clock_ring_back_and_layout() {
        clock = 1000
        var b = createTemporaryObject(breakComponent, tc, {
            intermission: SessionViewHooks.intermission({ until_ms: 246000, by: { id: 2, display_name: "" }, back: [2] }),
            people: [SessionViewHooks.user({ id: 1, display_name: "Me" }), SessionViewHooks.user({ id: 2, display_name: "Ana" })] })
        compare(shown(b, "intermission-clock").text, "4:05")
        compare(find(b, "intermission-title").text, "🍿 Intermission · back in 4:05")
        compare(find(b, "intermission-caller").text, "Someone called a break")
        compare(find(b, "intermission-ring").fraction, 1, "opened mid-break, the ring is full")
        shown(b, "back-2-true")
        shown(b, "back-1-false")
        clock = 123500
        tryCompare(find(b, "intermission-ring"), "fraction", 0.5)
        // Pressing keeps the button until the server lists me.
        mouseClick(shown(b, "im-back"))
        compare(b.meBack, false)
        verify(find(b, "im-back") !== null)
        b.intermission = SessionViewHooks.intermission({ until_ms: 246000, by: { id: 2, display_name: "" }, back: [2, 1] })
        shown(b, "intermission-waiting")
        gone(b, "im-back")
        shown(b, "back-1-true")
        clock = 250000
        tryCompare(find(b, "intermission-clock"), "text", "0:00")
        compare(find(b, "intermission-ring").fraction, 0)
        // Wide: the chat beside the card; narrow: under it.
        var side = shown(b, "side-panel")
        var ring = find(b, "intermission-ring")
        verify(side.mapToItem(b, 0, 0).x > ring.mapToItem(b, 0, 0).x + 200)
        b.width = 800
        tryVerify(function() { var s = find(b, "side-panel"); var r = find(b, "intermission-ring");
            return s && r && s.mapToItem(b, 0, 0).y > r.mapToItem(b, 0, 0).y + 200 })
    }

    function test_cards_words() {
        var ep = createTemporaryObject(upNextComponent, tc, {
            episode: SessionViewHooks.episode({ id: 5, season_number: 1, episode_number: 3, name: "Pilot" }),
            titleName: "Lost" })
        compare(shown(ep, "up-next-line").text, "S01E03 · Pilot")
        compare(find(ep, "up-next-title").text, "Lost")
        ep.episode = SessionViewHooks.episode({ id: 6, season_number: 2, episode_number: 0, name: "Special" })
        compare(find(ep, "up-next-line").text, "Special")
        // A film: the substitute episode with the film's backdrop as still.
        ep.episode = SessionViewHooks.episode({ id: 9, season_number: 0, episode_number: 0, name: "Heat", still: "/b.jpg" })
        compare(find(ep, "up-next-line").text, "Heat")
        compare(find(ep, "up-next-still").path, "/b.jpg")

        var s = createTemporaryObject(seasonComponent, tc, { titleName: "Lost", withNames: "Ana & Ben" })
        compare(shown(s, "end-of-season-line").text, "Lost · watched together with Ana & Ben")
        s.withNames = ""
        compare(find(s, "end-of-season-line").text, "Lost")

        var p = createTemporaryObject(pausedComponent, tc, { user: SessionViewHooks.user({ id: 3, display_name: "" }) })
        compare(shown(p, "paused-line").text, "Someone paused")
        p.user = SessionViewHooks.user({ id: 3, display_name: "Ana" })
        p.catchingUp = true
        compare(find(p, "paused-line").text, "Ana is catching up…")

        var taps = 0
        var chip = createTemporaryObject(resyncComponent, tc)
        chip.tapped.connect(function() { taps += 1 })
        mouseClick(chip)
        compare(taps, 1)
    }

    function test_pill_names_and_couches() {
        var ana = SessionViewHooks.user({ id: 2, display_name: "Ana" })
        var ben = SessionViewHooks.user({ id: 3, display_name: "Ben" })
        var cy = SessionViewHooks.user({ id: 4, display_name: "" })
        var di = SessionViewHooks.user({ id: 5, display_name: "Di" })
        var pill = createTemporaryObject(pillComponent, tc, { others: [ana], onlineIds: [2] })
        compare(shown(pill, "together-pill-text").text, "With Ana")
        pill.others = [ana, ben, cy, di]
        compare(find(pill, "together-pill-text").text, "With Ana & Ben & Someone & Di")
        verify(find(pill, "pill-avatar-4") !== null)
        verify(find(pill, "pill-avatar-5") === null, "three avatars at most")
        pill.others = []
        compare(find(pill, "together-pill-text").text, "Watching together")
        // One couch with everyone: only the chip; plus one loose person: the pill too.
        var couch = SessionViewHooks.couch({ lead_id: 3, people: [{ id: 3, display_name: "Ben" }, { id: 4, display_name: "Cy" }] })
        pill.couches = [couch]
        pill.others = [ben, cy]
        shown(pill, "couch-chip-3")
        shown(pill, "couch-chip-person-4")
        gone(pill, "together-pill")
        pill.others = [ana, ben, cy]
        compare(shown(pill, "together-pill-text").text, "With Ana")
    }

    function test_toasts_show_the_controllers_toast() {
        var c = SessionViewHooks.toasts()
        var v = createTemporaryObject(toastsComponent, tc, { controller: c })
        c.show("Ana joined", undefined, SessionViewHooks.user({ id: 2, display_name: "Ana" }))
        compare(shown(v, "together-toast-text").text, "Ana joined")
        c.show("Ben joined", "people")
        wait(50)
        compare(find(v, "together-toast-text").text, "Ana joined", "one at a time")
    }
}
