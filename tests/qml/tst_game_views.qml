import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: test
    name: "GameViews"
    when: windowShown
    visible: true
    width: 1440
    height: 900

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var found = find(kids[i], name)
            if (found)
                return found
        }
        return null
    }
    function shown(item, name) {
        var found = find(item, name)
        return found !== null && found.visible && found.opacity > 0
    }
    function user(id, name) { return { id: id, display_name: name } }
    function rating(id, name, stars, note) {
        var r = { user: user(id, name), stars: stars }
        if (note)
            r.note = note
        return r
    }
    function reveal(ratings) { return { session_id: "A", ratings: ratings } }
    function prediction(id, author, name, extra) {
        var p = { id: id, user: user(author, name) }
        for (var k in extra)
            p[k] = extra[k]
        return p
    }
    function people(n) {
        var names = ["Ana", "Bob", "Cy", "Di", "Ed"]
        var out = []
        for (var i = 0; i < n; ++i)
            out.push({ id: i + 2, displayName: names[i] })
        return out
    }

    Component { id: pickerComponent; SessionStarPicker { property var got: []; onPicked: (s) => got.push(s) } }
    Component { id: overlayComponent; HowWasItOverlay { width: 1000; height: 800; title: "Heat"; myId: 7 } }
    Component { id: revealComponent; SessionRatingReveal { myId: 7 } }
    Component { id: cardComponent; PredictionCard { userId: 7 } }
    Component { id: predictionsComponent; PredictionsReveal { width: 1400; height: 900; userId: 7 } }

    function init() { GamesTestHooks.start("lobby") }
    function cleanup() { GamesTestHooks.stop() }

    function test_starPicker() {
        var p = createTemporaryObject(pickerComponent, test, { value: 1 })
        var third = find(p, "star-2")
        mouseMove(third, 10, 20)
        compare(p.shown, 2.5, "the left part of the third star is a half")
        compare(find(p, "star-0").kind, "full")
        compare(find(p, "star-1").kind, "full")
        compare(third.kind, "half")
        compare(find(p, "star-3").kind, "empty")
        compare(p.value, 1, "hovering picks nothing")
        mouseMove(third, 40, 20)
        compare(p.shown, 3)
        mouseMove(test, 5, 890)
        compare(p.shown, 1, "leaving shows the picked value again")
        mousePress(find(p, "star-4"), 10, 20)
        compare(p.got, [4.5], "the press picks, not the release")
        mouseRelease(find(p, "star-4"), 10, 20)
        mousePress(find(p, "star-0"), 1, 20)
        compare(p.got, [4.5, 0.5], "the lowest value is half a star")
    }

    function test_ratingOverlayFaces() {
        GamesTestHooks.openRating()
        var o = createTemporaryObject(overlayComponent, test, { people: people(1) })
        tryVerify(function() { return shown(o, "rate-open") })
        compare(find(o, "rate-subtitle").text, "Heat · just for you, until you both rate")
        var submit = find(o, "rate-submit")
        verify(!submit.enabled, "nothing picked yet")
        var note = find(o, "rating-note")
        note.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(GamesTestHooks.count("rate"), 0, "Enter before a star does nothing")
        note.text = "x".repeat(141)
        compare(note.length, 140, "the note stops at 140")
        note.text = " good one "

        mousePress(find(o, "star-3"), 10, 20)
        compare(o.picked, 3.5)
        verify(submit.enabled)
        GamesTestHooks.fail("rate", 500)
        mouseClick(submit)
        tryVerify(function() { return shown(o, "rate-open") && find(o, "rate-error").visible })
        compare(find(o, "rate-error").text, "Couldn't save your rating.")
        compare(o.picked, 3.5, "the stars survive the failed submit")
        compare(find(o, "rating-note").text, " good one ")
        compare(find(o, "rate-stars").value, 3.5)

        GamesTestHooks.answer("rate", {}, 0)
        mouseClick(find(o, "rate-submit"))
        tryVerify(function() { return shown(o, "rate-waiting") })
        compare(JSON.parse(GamesTestHooks.lastArgs("rate")), { id: "A", stars: 3.5, note: "good one" })
        compare(find(o, "waiting-shimmer").text, "Waiting for Ana…")
        compare(find(o, "rate-gave").text, "You gave it 3.5 ★ · sealed until everyone rates")

        GamesTestHooks.live("rating_reveal", reveal([rating(2, "Ana", 4.5), rating(7, "Me", 3.5)]))
        tryVerify(function() { return shown(o, "rate-revealed") })
        tryVerify(function() { return find(o, "reveal-7") !== null && find(o, "reveal-2") !== null })
        verify(find(o, "reveal-7").x < find(o, "reveal-2").x, "my card on the left")
    }

    function test_waitingLineForManyAndNone() {
        GamesTestHooks.openRating()
        var o = createTemporaryObject(overlayComponent, test, { people: people(5) })
        tryVerify(function() { return shown(o, "rate-open") })
        compare(find(o, "rate-subtitle").text, "Heat · just for you, until everyone rates")
        GamesTestHooks.answer("rate", {}, 0)
        mousePress(find(o, "star-1"), 40, 20)
        mouseClick(find(o, "rate-submit"))
        tryVerify(function() { return shown(o, "rate-waiting") })
        compare(find(o, "waiting-shimmer").text, "Waiting for Ana, Bob, Cy & 2 more…")
        o.people = []
        compare(find(o, "waiting-shimmer").text, "Waiting…")
    }

    function test_pairLines_data() {
        return [
            { tag: "same brain", mine: 4, theirs: 4.5, confetti: true },
            { tag: "close", mine: 3, theirs: 4.5, line: "Close-ish: 1.5 stars apart", confetti: false },
            { tag: "apart", mine: 1.5, theirs: 4.5, line: "Opposite ends of the couch 😅", confetti: false },
            { tag: "alone", mine: 4, theirs: -1, line: "Thanks for rating ⭐", confetti: false },
        ]
    }
    function test_pairLines(row) {
        var ratings = row.theirs < 0 ? [rating(7, "Me", row.mine)]
                                     : [rating(2, "Ana", row.theirs), rating(7, "Me", row.mine)]
        var words = GameLook.wordsFor(people(1))
        var r = createTemporaryObject(revealComponent, test, {
            words: words, reveal: GamesTestHooks.ratingReveal(reveal(ratings)) })
        compare(find(r, "verdict-line").text, row.line ? row.line : words.sameBrain)
        compare(find(r, "confetti") !== null, row.confetti)
        verify(!find(r, "rating-leaderboard"))
        tryCompare(find(r, "verdict-line"), "opacity", 1, 5000)
    }

    function test_board() {
        var ratings = [rating(2, "Ana", 4, "fun"), rating(3, "Bob", 5), rating(7, "Me", 4), rating(4, "Cy", 3)]
        var r = createTemporaryObject(revealComponent, test, {
            reveal: GamesTestHooks.ratingReveal(reveal(ratings)), words: GameLook.wordsFor(people(3)) })
        var board = find(r, "rating-leaderboard")
        tryVerify(function() { return board && find(board, "board-4") !== null })
        var ranks = [["board-3", "👑"], ["board-2", "2"], ["board-7", "2"], ["board-4", "4"]]
        for (var i = 0; i < ranks.length; ++i)
            compare(find(find(board, ranks[i][0]), "board-rank").text, ranks[i][1], ranks[i][0])
        compare(find(board, "board-4").parent.parent.delay, 1050, "the fourth row flips in 1050 ms in")
        compare(find(r, "board-headline").text, "Bob loved it most 👑")
        compare(find(r, "confetti"), null)
    }

    function test_predictionCard() {
        var c = createTemporaryObject(cardComponent, test)
        tryVerify(function() { return shown(c, "predict-make") })
        mouseClick(find(c, "predict-make"))
        tryVerify(function() { return shown(c, "predict-edit") })
        var field = find(c, "prediction-field")
        tryVerify(function() { return field.activeFocus })
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(GamesTestHooks.count("predict"), 0, "spaces send nothing")
        verify(c.editing)

        field.text = "The dog survives"
        GamesTestHooks.answer("predict", { session_id: "A", items: [
            prediction("p1", 7, "Me", { text: "The dog survives" }),
            prediction("p2", 2, "Ana"), prediction("p3", 3, "")] }, 500)
        mouseClick(find(c, "prediction-seal"))
        tryVerify(function() { return !find(c, "prediction-seal").enabled }, 1000, "disabled while saving")
        GamesTestHooks.advance(500)
        tryVerify(function() { return shown(c, "predict-sealed") })
        compare(find(c, "predict-sealed-line").text, "Your guess stays secret until the end.")
        verify(find(c, "prediction-edit").visible)
        compare(find(c, "other-sealed-2").children[1].text, "Ana sealed theirs ✉️")
        compare(find(c, "other-sealed-3").children[1].text, "Someone sealed theirs ✉️")
        compare(find(c, "other-sealed-7"), null, "my own is not among the others")

        // Edit starts from my text; the server has locked meanwhile.
        mouseClick(find(c, "prediction-edit"))
        tryVerify(function() { return shown(c, "predict-edit") })
        compare(field.text, "The dog survives")
        tryVerify(function() { return field.activeFocus })
        GamesTestHooks.fail("predict", 409)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return find(c, "prediction-error").visible })
        compare(find(c, "prediction-error").text, "Predictions are locked now.")
        verify(c.editing)
        keyClick(Qt.Key_Escape)
        verify(!c.editing)
        GamesTestHooks.live("predictions", { session_id: "A", items: [
            prediction("p1", 7, "Me", { text: "The dog survives", locked: true })] })
        tryVerify(function() { return find(c, "predict-sealed-line").text === "Locked in. Opens at the end." })
        verify(!find(c, "prediction-edit").visible, "no Edit once locked")

        GamesTestHooks.fail("predict", 0)
        c.edit(null)
        field.text = "again"
        keyClick(Qt.Key_Return)
        tryCompare(find(c, "prediction-error"), "text", "You're offline.")
    }

    function judged(items, judges) {
        // judges: {prediction id: [[judge id, verdict]]}
        for (var i = 0; i < items.length; ++i) {
            var v = judges[items[i].id] || []
            items[i].verdicts = v.map(function(j) { return { user: user(j[0], ""), verdict: j[1] } })
        }
        return items
    }

    function test_predictionsRevealGroup() {
        var items = [prediction("p2", 2, "Ana", { text: "Ana did it" }),
                     prediction("p1", 7, "Me", { text: "The dog survives" }),
                     prediction("p3", 3, "Bob")]
        GamesTestHooks.live("predictions", { session_id: "A", items: items })
        var r = createTemporaryObject(predictionsComponent, test)
        var mine = find(r, "letter-p1"), ana = find(r, "letter-p2"), bob = find(r, "letter-p3")
        verify(mine && ana && bob)
        compare([mine.delay, ana.delay, bob.delay], [0, 900, 1800], "mine first, 900 ms apart")
        compare(find(bob, "paper-text").text, "…", "a withheld text")
        verify(find(r, "verdict-grid").visible)
        compare(find(r, "grid-p1-7").text, "·")
        compare(find(r, "grid-p2-7").text, "…")

        // The verdict buttons do nothing until the letter is done.
        mouseClick(find(ana, "verdict-right"))
        compare(GamesTestHooks.count("verdict"), 0)
        tryVerify(function() { return ana.done }, 5000)
        tryCompare(find(ana, "letter-actions"), "opacity", 1, 2000)
        GamesTestHooks.answer("verdict", { session_id: "A", items: items })
        mouseClick(find(ana, "verdict-right"))
        tryVerify(function() { return GamesTestHooks.count("verdict") === 1 }, 2000)
        compare(JSON.parse(GamesTestHooks.lastArgs("verdict")), { id: "A", prediction: "p2", verdict: "right" })

        // Verdicts come in; undecided: no winner line, crown or confetti.
        GamesTestHooks.live("predictions", { session_id: "A", items: judged(items, {
            p2: [[7, "right"], [3, "wrong"]], p1: [[2, "partly"]] }) })
        tryCompare(find(r, "grid-p2-7"), "text", "👍")
        compare(find(r, "grid-p2-3").text, "👎")
        compare(find(r, "grid-p1-2").text, "🤏")
        verify(!find(r, "winner-line").visible)
        verify(!find(mine, "crown").visible)
        compare(find(r, "confetti"), null)

        var done = judged(items, { p2: [[7, "right"], [3, "right"]], p1: [[2, "right"], [3, "right"]],
                                   p3: [[7, "wrong"], [2, "wrong"]] })
        done[0].verdict = "right"; done[1].verdict = "right"; done[2].verdict = "wrong"
        GamesTestHooks.live("predictions", { session_id: "A", items: done, winner: null,
                                            leaders: [user(2, "Ana"), user(7, "Me")] })
        tryVerify(function() { return find(r, "winner-line").visible })
        compare(find(r, "winner-line").text, "Ana & You pick the next movie 👑")
        verify(find(mine, "crown").visible && find(ana, "crown").visible)
        verify(!find(bob, "crown").visible)
        verify(find(r, "confetti") !== null)
        compare(find(r, "letter-p1"), mine, "the letters were not made again")
    }

    function test_predictionsRevealPair_data() {
        return [
            { tag: "I won", winner: user(7, "Me"), line: "You pick the next movie 👑", confetti: true },
            { tag: "Ana won", winner: user(2, "Ana"), line: "Ana picks the next movie 👑", confetti: true },
            { tag: "a tie", winner: null, line: "It's a tie 🤝 you both pick next", confetti: false },
        ]
    }
    function test_predictionsRevealPair(row) {
        var items = [prediction("p2", 2, "Ana", { text: "Ana did it", verdict: "right" }),
                     prediction("p1", 7, "Me", { text: "Dog", verdict: "right" })]
        GamesTestHooks.live("predictions", { session_id: "A", items: items, winner: row.winner })
        var r = createTemporaryObject(predictionsComponent, test, { stagger: 100 })
        verify(!find(r, "verdict-grid").visible, "no grid for two")
        compare(find(r, "winner-line").text, row.line)
        compare(find(r, "confetti") !== null, row.confetti)
        var mine = find(r, "letter-p1")
        tryVerify(function() { return mine.done }, 5000)
        compare(find(mine, "letter-status").text, "They said: 👍 Right")
    }
}
