import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// Pictures of views drawn off screen with the real GL renderer: their size
// at pixel ratio 2, what lands where, the default text colour, colour
// emoji, a failure that leaves nothing behind, warming images that never
// come or fail, and the warmed picture drawn; and on screen, a story
// poster whose picture comes late.
Item {
    id: root
    width: 200
    height: 200

    Component {
        id: scene
        Rectangle {
            color: "#101010"
            Rectangle { x: 10; y: 20; width: 30; height: 40; color: "#ff0000" }
            Label { x: 100; y: 100; text: "WWWW"; font.pixelSize: 40; font.weight: Font.Black }
            Label { x: 100; y: 200; text: "😀🍿"; font.pixelSize: 60 }
        }
    }
    // A poster as the artwork views show one: cropped to its box.
    Component {
        id: warmedPoster
        Image {
            source: "image://stall/once/poster"
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
        }
    }
    // A story slide's poster, popped in and at rest.
    Component {
        id: storyPoster
        PopPoster {
            width: 100
            timeline: QtObject { property real value: 10 }
            title: ({ id: 1, name: "Night Harbor", poster: "/art/titles/1/poster.jpg" })
        }
    }
    Component {
        id: needsInput
        Rectangle {
            required property string needed
            color: "blue"
        }
    }

    TestCase {
        name: "OffscreenPixels"
        when: windowShown

        function render(view, props, w, h) {
            var got = null
            OffscreenTestHooks.render(view, props, w, h).then(function(r) { got = r })
            tryVerify(function() { return got !== null }, 20000, "the picture was drawn")
            return got
        }
        function cleanup() { OffscreenTestHooks.reset() }

        function test_sizes_data() {
            return [
                { tag: "story card", w: 540, h: 960, pw: 1080, ph: 1920 },
                { tag: "square card", w: 540, h: 540, pw: 1080, ph: 1080 },
            ]
        }
        function test_sizes(data) {
            var r = render(scene, {}, data.w, data.h)
            compare(r.error, undefined)
            verify(r.png)
            compare(r.width, data.pw)
            compare(r.height, data.ph)
        }

        function test_pixels() {
            var r = render(scene, {}, 540, 960)
            compare(r.error, undefined)
            // The block at (10, 20, 30 x 40) covers (20, 40) to (80, 120).
            compare(OffscreenTestHooks.pixel(21, 41), [255, 0, 0, 255])
            compare(OffscreenTestHooks.pixel(78, 118), [255, 0, 0, 255])
            compare(OffscreenTestHooks.pixel(18, 38), [16, 16, 16, 255])
            compare(OffscreenTestHooks.pixel(82, 122), [16, 16, 16, 255])
            // A label that sets no colour is white.
            verify(OffscreenTestHooks.brightPixels(200, 200, 500, 100) > 2000,
                   "white text under the label")
            // The emoji come from a colour font.
            verify(OffscreenTestHooks.colouredPixels(200, 400, 400, 160) > 500,
                   "the emoji are drawn in colour")
        }

        function test_failure_leaves_nothing() {
            var windows = OffscreenTestHooks.windowCount()
            var failed = render(needsInput, {}, 540, 540)
            verify(failed.error !== undefined && failed.error.indexOf("needed") >= 0, failed.error)
            compare(OffscreenTestHooks.windowCount(), windows)
            var r = render(scene, {}, 540, 540)
            compare(r.error, undefined)
            compare(r.width, 1080)
            compare(OffscreenTestHooks.pixel(21, 41), [255, 0, 0, 255])
            compare(OffscreenTestHooks.windowCount(), windows)
        }

        // Every card of a recap that has them all, numbered in order at
        // its size; the pictures go where OMBLA_CARD_SHOTS says, to be seen.
        function test_recap_cards() {
            var json = JSON.stringify({
                group: { kind: "circle", solo: false },
                people: [
                    { user: { id: 1, username: "olive", display_name: "Olive Reed" }, minutes_watched: 5400,
                      titles_finished: 12, episodes_finished: 40, top_genres: [{ name: "Drama", minutes: 900 }],
                      top_title: { id: 7, name: "Orbit" }, reactions: 1200, top_emoji: "😂" },
                    { user: { id: 2, username: "ada", display_name: "Ada" }, minutes_watched: 2100,
                      titles_finished: 1, top_genres: [{ name: "Comedy", minutes: 90 }],
                      top_title: { id: 8, name: "Lanterns" }, reactions: 34, top_emoji: "🍿" }
                ],
                together: { sessions: 14, minutes: 1900, titles: [{ id: 7, name: "Orbit" }, { id: 9, name: "Harbour Lights" }],
                            first: { title: { id: 7, name: "Orbit" }, date: "2027-03-07T20:00:00Z" } },
                most_reacted: { title: { id: 8, name: "Lanterns" }, position_s: 3725, count: 48, emojis: ["😱", "😂"],
                                episode: { id: 3, season_number: 1, episode_number: 2, name: "Pilot" } },
                months: [{ month: 2, minutes: 400 }, { month: 3, minutes: 900 }, { month: 11, minutes: 300 }],
                shared_favorites: [{ id: 10, name: "Paper Moons" }]
            })
            var got = null
            OffscreenTestHooks.renderRecap(json, "Our Year", OffscreenTestHooks.shotsFolder()).then(
                function(r) { got = r })
            tryVerify(function() { return got !== null }, 60000, "the cards were drawn")
            compare(got.error, undefined)
            var names = got.map(function(c) { return c.name })
            compare(names, ["01-cover.png", "02-hours.png", "03-titles.png", "04-people.png",
                            "05-reactions.png", "06-months.png", "07-square.png"])
            for (var i = 0; i < got.length; ++i) {
                compare(got[i].width, 1080)
                compare(got[i].height, i === 6 ? 1080 : 1920)
            }
        }

        // A warmed picture is the one the view draws: the source answers
        // only the warming, so a view that missed the cache would stay empty.
        function test_warmed_picture_is_drawn() {
            var warmed = false
            OffscreenTestHooks.precache("image://stall/once/poster", true).then(function() { warmed = true })
            tryVerify(function() { return warmed }, 5000, "the picture was warmed")
            var r = render(warmedPoster, {}, 100, 150)
            compare(r.error, undefined)
            compare(OffscreenTestHooks.pixel(100, 150), [255, 0, 0, 255])
        }

        // The poster's picture is masked to its rounded box, so the picture
        // sits in a hidden effect source; one that arrives after the first
        // frame must still replace the placeholder.
        function test_late_story_poster_is_drawn() {
            OffscreenTestHooks.holdArt()
            var poster = createTemporaryObject(storyPoster, root)
            waitForRendering(poster)
            var before = grabImage(poster)
            verify(!(before.red(50, 75) > 240 && before.green(50, 75) < 20), "the placeholder first")
            OffscreenTestHooks.lateArtComes()
            tryVerify(function() {
                var shot = grabImage(poster)
                return shot.red(50, 75) > 240 && shot.green(50, 75) < 20 && shot.blue(50, 75) < 20
            }, 5000, "the late picture replaces the placeholder")
        }

        function test_warming() {
            OffscreenTestHooks.useVirtualClock()
            var held = false
            var missing = false
            OffscreenTestHooks.precache("image://stall/held/1").then(function() { held = true })
            OffscreenTestHooks.precache("image://stall/missing/1").then(function() { missing = true })
            tryVerify(function() { return missing }, 5000, "a failure ends the wait at once")
            OffscreenTestHooks.advance(7999)
            wait(0)
            verify(!held, "a held image is waited for up to 8 s")
            OffscreenTestHooks.advance(1)
            tryVerify(function() { return held }, 5000, "and no longer")
        }
    }
}
