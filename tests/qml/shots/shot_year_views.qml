import QtQuick
import QtTest
import Ombla
import OmblaTest

// Pictures of the guess-the-year views and the end cards at 1440x900 for
// review (not part of the suite): run qml_tests -input on this file with
// OMBLA_SHOTS_DIR set.
TestCase {
    id: tc
    name: "YearShots"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    readonly property string dir: ShotHooks.dir()

    function save(file) {
        wait(100)
        var img = grabImage(tc)
        img.save(dir + "/" + file)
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

    // The end cards' surface with its step line and footer, as the player
    // lays them out, around one step's view.
    Component {
        id: cardsComponent
        Rectangle {
            id: cards
            width: tc.width
            height: tc.height
            color: "#FA000000"
            property int index: 0
            property int count: 3
            property string caption: "How was it?"
            property string nextLabel: "Skip"
            property bool filled: false
            property int seconds: 45
            property real progress: 1
            StepIndicator {
                id: indicator
                anchors.top: parent.top
                anchors.topMargin: 22
                anchors.horizontalCenter: parent.horizontalCenter
                count: cards.count
                index: cards.index
                caption: cards.caption
            }
            Item {
                id: slot
                anchors.top: indicator.bottom
                anchors.bottom: footer.top
                anchors.left: parent.left
                anchors.right: parent.right
            }
            EndFlowFooter {
                id: footer
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 26
                anchors.horizontalCenter: parent.horizontalCenter
                nextLabel: cards.nextLabel
                filled: cards.filled
                secondsLeft: cards.seconds
                progress: cards.progress
            }
        }
    }
    Component {
        id: cardComponent
        GuessYearCard { follows: false; myId: 1 }
    }
    Component { id: revealComponent; YearRevealView { myId: 1 } }
    Component { id: wrapComponent; WrapCard { width: tc.width; height: tc.height } }

    function test_year_card_with_the_reels() {
        var cards = createTemporaryObject(cardsComponent, tc,
            { index: 2, caption: "Guess the year", nextLabel: "Finish", seconds: 38, progress: 38 / 45 })
        var card = cardComponent.createObject(cards, { game: { stage: "open" }, year: 1994 })
        card.anchors.centerIn = cards
        tryCompare(find(card, "year-slots"), "spinning", false, 5000)
        save("year-card-reels.png")
        card.destroy()
    }

    function test_year_card_mid_spin() {
        var cards = createTemporaryObject(cardsComponent, tc,
            { index: 2, caption: "Guess the year", nextLabel: "Finish", seconds: 45 })
        var card = cardComponent.createObject(cards, { game: { stage: "open" } })
        card.anchors.centerIn = cards
        var slots = null
        tryVerify(function() { slots = find(card, "year-slots"); return slots !== null })
        tryVerify(function() { return slots.spinT >= 0.6 }, 5000)
        save("year-card-spinning.png")
        card.destroy()
    }

    function test_year_reveal_with_the_podium_of_three() {
        var cards = createTemporaryObject(cardsComponent, tc,
            { index: 2, caption: "Guess the year", nextLabel: "Finish", filled: true, seconds: 9, progress: 0.75 })
        var reveal = { session_id: "s1", title: { id: 1, name: "The Quiet Orbit", kind: "movie" }, year: 1995,
                       guesses: [{ user: { id: 1, display_name: "Olive" }, year: 1993, off: 2 },
                                 { user: { id: 2, display_name: "Ada", avatar: "preset:sunset" }, year: 2001, off: 6 },
                                 { user: { id: 3, display_name: "Sam" }, year: 1990, off: 5 }],
                       winner: { id: 1, display_name: "Olive" }, leaders: [1] }
        var view = revealComponent.createObject(cards, { reveal: reveal })
        view.anchors.centerIn = cards
        tryCompare(view, "t", 1, 5000)
        save("year-reveal-podium.png")
        view.destroy()
    }

    function test_end_flow_footer_waiting() {
        var cards = createTemporaryObject(cardsComponent, tc,
            { index: 0, caption: "How was it?", nextLabel: "Next", filled: true, seconds: 17, progress: 17 / 25 })
        save("end-flow-footer-waiting.png")
        cards.destroy()
        var skip = createTemporaryObject(cardsComponent, tc,
            { index: 1, caption: "The predictions", nextLabel: "Skip", seconds: 31, progress: 31 / 45 })
        wait(400)
        save("end-flow-footer-input.png")
    }

    function test_wrap_card() {
        var theirs = createTemporaryObject(wrapComponent, tc, { byName: "Olive" })
        wait(700)
        save("wrap-card-by-olive.png")
        theirs.destroy()
        var mine = createTemporaryObject(wrapComponent, tc, {})
        wait(700)
        save("wrap-card-thanks.png")
    }
}
