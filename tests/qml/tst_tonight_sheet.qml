import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The tonight sheet against the test server as olive in the demo's people
// world (Sam her partner, Ada, Juno): whom it is for, the mood at every
// opening, the bedtime line, the ready and bedtime texts of the picks, and
// a session started and a date planned from a pick.
Item {
    id: page
    width: 1440
    height: 900

    QtObject {
        id: stubRouter
        property var pushed: []
        function push(location) { pushed = pushed.concat([location]) }
        function go(location) { push(location) }
    }
    Item {
        id: host
        anchors.fill: parent
        property var router: stubRouter
        property Item snackHost: snack
        SnackHost { id: snack }
    }
    Component {
        id: buttonComponent
        TonightButton { x: 40; y: 40 }
    }
    Component {
        id: gridComponent
        MoodTitlePicker { width: 560; height: 420; keyPrefix: "switch" }
    }
    Component {
        id: watchComponent
        TonightWatch {}
    }

    TestCase {
        name: "TonightSheet"
        when: windowShown

        property var button: null

        function cleanup() {
            if (button)
                button.destroy()
            button = null
            stubRouter.pushed = []
            wait(0)
            PeopleTestHooks.stop()
        }
        function find(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var f = find(kids[i], name)
                if (f)
                    return f
            }
            if (item.contentItem && item.contentItem !== item) {
                var c = find(item.contentItem, name)
                if (c)
                    return c
            }
            return null
        }
        function floating(name) { return find(page.Overlay.overlay, name) }
        function shown(name) {
            var item = floating(name)
            return item !== null && item.visible
        }
        // The wall time that many minutes from now, in UTC.
        function utcIn(minutes) {
            return new Date(Date.now() + minutes * 60000).toISOString().substr(11, 5)
        }
        function user(name, keys) {
            keys.username = name
            PeopleTestHooks.control("POST", "user", keys)
        }
        function lastTonight() {
            var all = PeopleTestHooks.requests("/api/tonight")
            return all.length ? all[all.length - 1].query : null
        }
        function asked(query) {
            return PeopleTestHooks.requests("/api/tonight").filter(function(r) {
                return r.query === query
            }).length
        }
        function openSheet() {
            if (!button)
                button = buttonComponent.createObject(host)
            mouseClick(button)
            tryVerify(function() { return shown("tonight-picks") || shown("tonight-nothing") }, 15000,
                      "the suggestions load")
        }
        function closeSheet() {
            mouseClick(floating("tonight-close"))
            tryVerify(function() { return !shown("tonight-close") })
        }
        function status(titleId) {
            var card = floating("tonight-pick-" + titleId)
            var s = find(card, "tonight-status")
            return s.visible ? s.text : ""
        }

        function test_for_whom_and_the_mood_at_every_opening() {
            PeopleTestHooks.start(["social.v1"], true)
            openSheet()
            var box = floating("tonight-with")
            compare(box.currentText, "You and Sam", "the partner by default")
            compare(lastTonight(), "with=3")
            var labels = []
            for (var i = 0; i < box.count; ++i)
                labels.push(box.textAt(i))
            compare(labels, ["You and bestie", "You and Sam", "You and Juno Park", "Everyone you see"])
            box.activated(3)
            tryCompare(box, "currentText", "Everyone you see")
            tryVerify(function() { return lastTonight() === "" })
            mouseClick(floating("mood-laugh"))
            tryVerify(function() { return lastTonight() === "mood=laugh" })
            verify(floating("mood-laugh").selected)
            mouseClick(floating("mood-laugh"))
            verify(floating("mood-any").selected, "the selected mood again is Anything")
            mouseClick(floating("mood-cry"))
            closeSheet()
            openSheet()
            verify(floating("mood-any").selected)
            compare(floating("tonight-with").currentText, "Everyone you see")
            tryVerify(function() { return floating("tonight-picks").visible }, 10000)
            // Closed and opened again as it was: the suggestions are fetched
            // anew, not kept from the last opening.
            var before = asked("")
            closeSheet()
            // The registry's queued work lets the closed sheet's entry go.
            PeopleTestHooks.advance(0)
            openSheet()
            tryVerify(function() { return asked("") === before + 1 }, 10000, "Anything fetched again")
        }

        function test_without_social_features_no_drop_down() {
            PeopleTestHooks.start([], true)
            openSheet()
            verify(!floating("tonight-with-row").visible)
            verify(lastTonight().indexOf("with=") < 0)
        }

        function test_bedtime_line_and_pick_texts() {
            var cases = [
                { tag: "Sam's bedtime in 80 minutes", late: true,
                  bedtimes: { sam: 80 }, line: "🌙  You have ~1½ h before Sam's bedtime" },
                // The server still fits the picks to the user's own bedtime.
                { tag: "only my own bedtime", late: true, bedtimes: { olive: 30 }, line: "" },
                { tag: "no bedtimes", late: false, bedtimes: {}, line: "" },
            ]
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                PeopleTestHooks.start(["social.v1"], true)
                var names = ["olive", "ada", "sam", "juno"]
                for (var n = 0; n < names.length; ++n) {
                    var keys = { timezone: "UTC", bedtime: null,
                                 downloads: { ready: 1, title_ids: names[n] === "olive" ? [1, 2] : [1] } }
                    if (c.bedtimes[names[n]] !== undefined)
                        keys.bedtime = utcIn(c.bedtimes[names[n]])
                    user(names[n], keys)
                }
                openSheet()
                // For everyone: Alpha is ready for all, Beta only here.
                floating("tonight-with").activated(3)
                tryVerify(function() { return lastTonight() === "" })
                tryVerify(function() { return floating("tonight-pick-1") !== null }, 10000)
                tryCompare(floating("tonight-bedtime"), "text", c.line, 10000, c.tag)
                compare(status(1), "Ready for everyone ✓", c.tag)
                compare(status(2), c.late ? "Runs past bedtime" : "", c.tag)
                // Rank 1 alone carries the accent.
                var first = floating("tonight-pick-1")
                compare(first.border.width > 0, true)
                compare(floating("tonight-pick-2").border.width, 0)
                cleanup()
            }
        }

        function test_watch_together_from_a_pick_opens_the_lobby() {
            PeopleTestHooks.start(["social.v1"], true)
            openSheet()
            tryVerify(function() { return floating("tonight-together-2") !== null }, 10000)
            mouseClick(floating("tonight-together-2"))
            // The sheet closes first, then the audience picker asks.
            tryVerify(function() { return !shown("tonight-close") })
            tryVerify(function() { return shown("audience-person-3") }, 15000)
            mouseClick(floating("audience-person-3"))
            mouseClick(floating("audience-invite"))
            tryCompare(stubRouter, "pushed", ["/together"], 15000)
            var made = PeopleTestHooks.requests("/api/together")
            compare(made.length, 1)
            compare(made[0].json.title_id, 2)
            compare(made[0].json.invite_user_ids, [3])
        }

        function test_plan_a_date_opens_over_the_sheet() {
            PeopleTestHooks.start(["social.v1"], true)
            openSheet()
            tryVerify(function() { return floating("tonight-date-1") !== null }, 10000)
            mouseClick(floating("tonight-date-1"))
            tryVerify(function() { return shown("date-title") }, 10000)
            verify(shown("tonight-close"), "the sheet stays under the date picker")
        }

        function test_mood_grid_offers_what_everyone_has_but_the_title_playing() {
            PeopleTestHooks.start(["social.v1"], true)
            var names = ["olive", "ada", "sam", "juno"]
            for (var n = 0; n < names.length; ++n)
                user(names[n], { downloads: { ready: 2, title_ids: names[n] === "juno" ? [1] : [1, 2] } })
            // For everyone she sees, not only her partner.
            var choice = createTemporaryObject(watchComponent, host)
            choice.chooseWith(undefined)
            var grid = createTemporaryObject(gridComponent, host, { excludeTitleId: 1 })
            tryVerify(function() { return lastTonight() === "" }, 10000)
            // Title 1 is ready for everyone but plays now; 2 lacks Juno.
            tryVerify(function() { return find(grid, "switch-empty").visible }, 10000)
            user("juno", { downloads: { ready: 2, title_ids: [1, 2] } })
            mouseClick(find(grid, "mood-cry"))
            tryVerify(function() { return find(grid, "switch-2") !== null }, 10000)
            verify(find(grid, "switch-1") === null)
            var picked = []
            grid.picked.connect(function(p) { picked.push(p.title.id) })
            mouseClick(find(grid, "switch-2"))
            compare(picked, [2])
        }

        function test_a_refused_start_shows_the_server_words_and_no_lobby() {
            var cases = [
                { status: 503, message: "Sessions are paused for maintenance.",
                  text: "Sessions are paused for maintenance." },
            ]
            for (var i = 0; i < cases.length; ++i) {
                PeopleTestHooks.start(["social.v1"], true)
                PeopleTestHooks.failNext("POST", "/api/together", cases[i].status, cases[i].message)
                openSheet()
                tryVerify(function() { return floating("tonight-together-2") !== null }, 10000)
                mouseClick(floating("tonight-together-2"))
                tryVerify(function() { return shown("audience-person-3") }, 15000)
                mouseClick(floating("audience-person-3"))
                mouseClick(floating("audience-invite"))
                tryCompare(snack, "text", cases[i].text, 15000)
                compare(stubRouter.pushed, [])
                cleanup()
            }
        }
    }
}
