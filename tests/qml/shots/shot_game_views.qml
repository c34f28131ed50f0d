import QtQuick
import QtTest
import Ombla
import OmblaTest

// Pictures of the sealed rating and predictions at 1440x900 for review (not
// part of the suite): run qml_tests -input on this file with
// OMBLA_SHOTS_DIR set.
TestCase {
    id: tc
    name: "GameShots"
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
    function user(id, name) { return { id: id, display_name: name } }
    function prediction(id, author, name, extra) {
        var p = { id: id, user: user(author, name) }
        for (var k in extra)
            p[k] = extra[k]
        return p
    }
    function verdicts(list) {
        return list.map(function(j) { return { user: user(j[0], ""), verdict: j[1] } })
    }

    Rectangle { anchors.fill: parent; color: "#FF0E0B0C" }

    Component { id: cardComponent; PredictionCard { userId: 7 } }
    Component { id: predictionsComponent; PredictionsReveal { width: 1440; height: 900; userId: 7; stagger: 300 } }
    Component { id: overlayComponent; HowWasItOverlay { width: 1440; height: 900; title: "Heat"; myId: 7 } }

    function init() { GamesTestHooks.start("lobby") }
    function cleanup() { GamesTestHooks.stop() }

    function test_1_card() {
        GamesTestHooks.live("predictions", { session_id: "A", items: [
            prediction("p2", 2, "Ana"), prediction("p1", 7, "Me", { text: "The dog survives" }),
            prediction("p3", 3, "Bob")] })
        var c = createTemporaryObject(cardComponent, tc, { x: 1440 - 360 - 24 })
        c.y = 900 - 24 - c.height
        wait(1200)
        c.y = 900 - 24 - c.height
        save("prediction-card-sealed.png")
        c.edit(null)
        wait(500)
        c.y = 900 - 24 - c.height
        save("prediction-card-editing.png")
    }

    function test_2_predictions() {
        var items = [prediction("p1", 7, "Me", { text: "The dog survives 🐶", verdict: "right",
                                                 verdicts: verdicts([[2, "right"], [3, "partly"]]) }),
                     prediction("p2", 2, "Ana", { text: "Ana did it, obviously", verdict: "wrong",
                                                  verdicts: verdicts([[7, "wrong"], [3, "wrong"]]) }),
                     prediction("p3", 3, "Bob", { text: "Twist at the end: it was all a dream", verdict: "right",
                                                  verdicts: verdicts([[7, "right"], [2, "right"]]) })]
        GamesTestHooks.live("predictions", { session_id: "A", items: items, winner: null,
                                            leaders: [user(7, "Me"), user(3, "Bob")] })
        var r = createTemporaryObject(predictionsComponent, tc)
        wait(3000)
        save("predictions-reveal-decided.png")
    }

    function test_3_ratingPair() {
        GamesTestHooks.openRating()
        var o = createTemporaryObject(overlayComponent, tc, { people: [{ id: 2, displayName: "Ana" }] })
        wait(600)
        save("rating-open.png")
        GamesTestHooks.live("rating_reveal", { session_id: "A", ratings: [
            { user: user(2, "Ana"), stars: 4.5, note: "That ending!" }, { user: user(7, "Me"), stars: 3 }] })
        wait(2600)
        save("rating-pair.png")
    }

    function test_4_ratingBoard() {
        GamesTestHooks.openRating()
        var o = createTemporaryObject(overlayComponent, tc, { people: [{ id: 2, displayName: "Ana" },
                                                                      { id: 3, displayName: "Bob" },
                                                                      { id: 4, displayName: "Cy" }] })
        GamesTestHooks.live("rating_reveal", { session_id: "A", ratings: [
            { user: user(2, "Ana"), stars: 4, note: "Fun" }, { user: user(3, "Bob"), stars: 5 },
            { user: user(7, "Me"), stars: 4 }, { user: user(4, "Cy"), stars: 3, note: "Too long for me" }] })
        wait(2500)
        save("rating-board.png")
    }
}
