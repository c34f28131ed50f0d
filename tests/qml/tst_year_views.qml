import QtQuick
import QtTest
import Ombla

// The guess-the-year views on their own: the reels driven by their arrows,
// the wheel and drags, the card's stages, the reveal with its headline,
// markers and podium, and the wrap card's two lines.
TestCase {
    id: tc
    name: "YearViews"
    width: 1000
    height: 800
    visible: true
    when: windowShown
    property var sent: []

    Component {
        id: cardComponent
        GuessYearCard {
            follows: false
            myId: 1
        }
    }
    Component {
        id: revealComponent
        YearRevealView { myId: 1 }
    }
    Component {
        id: wrapComponent
        WrapCard { width: tc.width; height: tc.height }
    }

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
    // People and reveals in the server's shape.
    function person(id, name) { return { id: id, display_name: name } }
    function guess(id, name, year, real) { return { user: person(id, name), year: year, off: Math.abs(year - real) } }

    function makeCard(stage, extra) {
        tc.sent = []
        var game = { stage: stage, myYear: undefined, reveal: undefined, dismissed: false }
        for (var k in extra)
            game[k] = extra[k]
        var card = createTemporaryObject(cardComponent, tc, {
            game: game, lock: function(y) { tc.sent = tc.sent.concat([y]) }, x: 100, y: 40 })
        verify(card)
        return card
    }

    function test_reels_step_by_arrows_wheel_and_drag() {
        var card = makeCard("open", {})
        var slots = null
        tryVerify(function() { slots = find(card, "year-slots"); return slots !== null })
        // The spin-in ends with every digit standing, in gold.
        tryCompare(slots, "spinning", false, 5000)
        verify(find(card, "year-digit-0-2") && find(card, "year-digit-3-0"))
        compare(find(card, "year-digit-3-0").color, Qt.color("#F5C518"))
        // Tabular figures: a 1 is as wide as an 8.
        var digit = find(card, "year-digit-3-0")
        var one = Qt.createQmlObject('import QtQuick; Text { text: "1"; font: parent.font }', digit)
        var eight = Qt.createQmlObject('import QtQuick; Text { text: "8"; font: parent.font }', digit)
        compare(one.implicitWidth, eight.implicitWidth)
        one.destroy(); eight.destroy()

        // Arrows: the thousands up lands on 2099, down from there on 1888.
        mouseClick(find(card, "year-up-0"))
        compare(card.year, 2099)
        mouseClick(find(card, "year-down-0"))
        compare(card.year, 1888)
        // The ones of 1888 up: 1889; down twice: 1888 and held there.
        mouseClick(find(card, "year-up-3"))
        compare(card.year, 1889)
        mouseClick(find(card, "year-down-3"))
        mouseClick(find(card, "year-down-3"))
        compare(card.year, 1888)
        tryVerify(function() { return find(card, "year-digit-3-8") !== null })

        // The wheel over the tens: scrolling down steps down, up steps up.
        card.year = 2000
        var tens = find(card, "year-window-2")
        mouseWheel(tens, tens.width / 2, tens.height / 2, 0, -120)
        compare(card.year, 2090)
        mouseWheel(tens, tens.width / 2, tens.height / 2, 0, 120)
        compare(card.year, 2000)

        // A drag ending downwards steps down; one ending upwards steps up;
        // a press without a drag steps nothing.
        var ones = find(card, "year-window-3")
        mousePress(ones, 32, 20)
        mouseMove(ones, 32, 40, -1, Qt.LeftButton)
        mouseMove(ones, 32, 60, -1, Qt.LeftButton)
        mouseRelease(ones, 32, 60)
        compare(card.year, 2009)
        mousePress(ones, 32, 60)
        mouseMove(ones, 32, 40, -1, Qt.LeftButton)
        mouseMove(ones, 32, 20, -1, Qt.LeftButton)
        mouseRelease(ones, 32, 20)
        compare(card.year, 2000)
        mouseClick(ones)
        compare(card.year, 2000)
    }

    function test_lock_sends_the_reels_year_even_during_the_spin() {
        var card = makeCard("open", {})
        var lock = null
        tryVerify(function() { lock = find(card, "year-lock"); return lock !== null })
        verify(find(card, "year-slots").spinning)
        mouseClick(lock)
        compare(tc.sent, [2000])
        // A failed guess brings the picker back with the same year, spinning
        // in again.
        mouseClick(find(card, "year-up-3"))
        card.game = { stage: "waiting", myYear: 2001, reveal: undefined, dismissed: false }
        tryVerify(function() { return find(card, "year-waiting") !== null })
        card.game = { stage: "open", myYear: 2001, reveal: undefined, dismissed: false }
        var slots = null
        tryVerify(function() { slots = find(card, "year-slots"); return slots !== null })
        verify(slots.spinning)
        compare(slots.year, 2001)
    }

    function test_waiting_names_the_others() {
        var card = makeCard("waiting", { myYear: 1994 })
        tryVerify(function() { return find(card, "year-waiting") !== null })
        compare(find(card, "year-mine").text, "1994")
        compare(find(card, "year-waiting-line").text, "Waiting…")
        card.others = [person(2, "<b>Ana</b>"), person(3, "Sam")]
        compare(find(card, "year-waiting-line").text, "Waiting for <b>Ana</b> & Sam…")
        compare(find(card, "year-waiting-line").textFormat, Text.PlainText)
        card.game = { stage: "idle" }
        tryVerify(function() { return card.implicitWidth === 0 && card.implicitHeight === 0 })
    }

    function test_group_reveal_headline_markers_and_podium() {
        var reveal = { session_id: "s1", title: { id: 1, name: "Heat", kind: "movie" }, year: 1995,
                       guesses: [guess(1, "Olive", 1980, 1995), guess(2, "<i>Ana</i>", 1992, 1995),
                                 guess(3, "Sam", 1998, 1995), guess(4, "Ben", 2005, 1995)],
                       leaders: [2, 3] }
        var view = createTemporaryObject(revealComponent, tc, { reveal: reveal, y: 20 })
        verify(view)
        compare(find(view, "year-title").text, "Heat")
        compare(find(view, "year-real").text, "1995")
        compare(find(view, "year-headline").text, "<i>Ana</i> & Sam win · 3 years off")
        compare(find(view, "year-headline").textFormat, Text.PlainText)
        // Both leaders get the gold ring once the run passes 80 %, and hop.
        tryCompare(view, "t", 1, 5000)
        var ana = find(view, "year-marker-2")
        verify(ana.highlighted && find(view, "year-marker-3").highlighted)
        verify(!find(view, "year-marker-1").highlighted && !find(view, "year-marker-4").highlighted)
        verify(find(ana, "year-winner") !== null)
        tryVerify(function() { return ana.hop > 0.2 })
        // Markers sit by year on the line: earlier years further left.
        verify(find(view, "year-marker-1").x < ana.x && ana.x < find(view, "year-marker-4").x)
        // The podium: the two leaders share place 1, Ben's 10 is third
        // (rank 3 skips 2), Olive is left off; place 1 stands tallest.
        var podium = find(view, "year-podium")
        verify(podium.visible)
        var first = find(podium, "podium-place-1")
        var third = find(podium, "podium-place-3")
        verify(first && third)
        compare(find(podium, "podium-place-2"), null)
        verify(first.x < third.x)
        verify(find(first, "podium-2") && find(first, "podium-3") && find(third, "podium-4"))
        compare(find(podium, "podium-1"), null)
        compare(find(first, "podium-2").tip, "<i>Ana</i>: 1992")
        compare(first.y + first.height, third.y + third.height, "bottoms aligned")
    }

    function test_pair_reveal_has_no_podium() {
        var reveal = { year: 1995, guesses: [guess(1, "Olive", 1995, 1995), guess(2, "Ana", 1990, 1995)],
                       winner: person(1, "Olive"), leaders: [1] }
        var view = createTemporaryObject(revealComponent, tc, { reveal: reveal })
        compare(find(view, "year-title").text, "The year")
        compare(find(view, "year-headline").text, "You nailed it! 🎯")
        verify(!find(view, "year-podium").visible)
        tryCompare(view, "t", 1, 5000)
        verify(find(view, "year-marker-1").highlighted)
        verify(!find(view, "year-marker-2").highlighted)
    }

    function test_wrap_card_names_who_closed_the_cards() {
        var mine = createTemporaryObject(wrapComponent, tc, {})
        compare(find(mine, "wrap-title").text, "That's a wrap")
        compare(find(mine, "wrap-text").text, "Thanks for watching together")
        var theirs = createTemporaryObject(wrapComponent, tc, { byName: "<b>Olive</b>" })
        compare(find(theirs, "wrap-text").text, "<b>Olive</b> wrapped up the end cards")
        compare(find(theirs, "wrap-text").textFormat, Text.PlainText)
    }
}
