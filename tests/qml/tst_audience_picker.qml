import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// "Watch together with…" against the test server as olive in the demo's
// people world: Sam (partner), Ada ("bestie") and Juno are her connections,
// the Movie club holds Ada and Sam, Juno knows neither of them. The search's
// 250 ms wait runs on the virtual clock.
Item {
    id: page
    width: 1440
    height: 900

    Component {
        id: pickerComponent
        AudiencePicker {}
    }

    TestCase {
        name: "AudiencePicker"
        when: windowShown

        property var picker: null
        property var answers: []

        function cleanup() {
            if (picker) {
                picker.close()
                picker.destroy()
            }
            picker = null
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
        // Opens the picker for olive with those capabilities; `setUp` runs
        // against the server before the picker loads.
        function open(caps, setUp) {
            PeopleTestHooks.start(caps === undefined ? ["social.v1"] : caps, true)
            if (setUp)
                setUp()
            answers = []
            picker = pickerComponent.createObject(page)
            picker.pick(function(a) { answers = answers.concat([a === null ? "none" : a]) })
            tryVerify(function() { return picker.opened }, 15000, "the picker opens")
            return picker
        }
        // Chips are made anew at every change, rows when they enter the
        // list: look them up each time.
        function row(id) { return floating("audience-person-" + id) }
        function chip(id) { return floating("audience-circle-" + id) }
        // A change lays the dialog out again on a later frame, so a row or
        // chip may be missing or still moving for a moment on a busy machine
        // (a press at a chip's old place lands on the row below it): wait
        // until it stands still first.
        function tap(lookUp, id) {
            var last = null
            var stillFor = 0
            tryVerify(function() {
                var item = lookUp(id)
                if (item === null || !item.visible)
                    return false
                var at = item.mapToItem(page, 0, 0)
                stillFor = last !== null && at.x === last.x && at.y === last.y ? stillFor + 1 : 0
                last = at
                if (stillFor < 3)
                    wait(50)
                return stillFor >= 3
            }, 10000, "there is something to tap, standing still")
            mouseClick(lookUp(id))
        }
        // The picker's state after a tap, once its rows show it.
        function settles(check, what) {
            tryVerify(function() {
                try { return check() } catch (e) { return false }
            }, 10000, what)
        }
        function ticked(ids) {
            for (var i = 0; i < ids.length; ++i)
                if (!row(ids[i]) || !row(ids[i]).checked)
                    return false
            return true
        }
        function type(text) {
            var field = floating("audience-search")
            field.forceActiveFocus()
            for (var i = 0; i < text.length; ++i)
                keyClick(text[i])
        }
        function clearField() {
            var field = floating("audience-search")
            field.forceActiveFocus()
            field.selectAll()
            keyClick(Qt.Key_Backspace)
        }
        function searches() {
            var all = PeopleTestHooks.requests("/api/people/search")
            var out = []
            for (var i = 0; i < all.length; ++i)
                out.push(all[i].query)
            return out
        }
        function lastAnswer() { return answers[answers.length - 1] }
        function peer(token, method, path, body) { return PeopleTestHooks.peer(token, method, path, body) }

        function test_the_list_and_its_lines() {
            open()
            tryVerify(function() { return row(3) !== null && row(2) !== null && row(5) !== null })
            // Partner first, then the labelled connection, then the rest.
            var y3 = row(3).mapToItem(page, 0, 0).y, y2 = row(2).mapToItem(page, 0, 0).y
            var y5 = row(5).mapToItem(page, 0, 0).y
            verify(y3 < y2 && y2 < y5)
            compare(floating("audience-search").placeholderText, "Type a name or username")
            compare(floating("audience-footer").text, "Pick who to invite.")
            verify(!floating("audience-invite").active)
            verify(chip(12).visible)
            verify(!floating("audience-circle-14"), "an invitation is no chip")
        }

        function test_edge_cases() {
            var cases = [
                { tag: "one connection is ticked once",
                  setUp: function() {
                      PeopleTestHooks.control("POST", "social", {
                          seed: { connections: [{ a: 1, b: 3, partner: true }] }, circles: [] })
                  },
                  run: function() {
                      tryVerify(function() { return ticked([3]) })
                      tap(row, 3)
                      settles(function() { return !row(3).checked }, "!row(3).checked")
                      // People loading late rebuild the list; the tick stays off.
                      PeopleTestHooks.bump()
                      wait(200)
                      settles(function() { return !row(3).checked }, "!row(3).checked")
                  } },
                { tag: "a circle chip ticks its others, a second tap unticks them",
                  run: function() {
                      tap(chip, 12)
                      tryVerify(function() { return ticked([2, 3]) && chip(12).selected })
                      verify(!row(5).checked)
                      compare(floating("audience-footer").text, "Sam & Ada")
                      tap(chip, 12)
                      settles(function() { return !row(2).checked && !row(3).checked && !chip(12).selected }, "!row(2).checked && !row(3).checked && !chip(12).selected")
                      // One more person leaves the chip unselected and the circle out.
                      tap(chip, 12)
                      tap(row, 5)
                      settles(function() { return !chip(12).selected }, "!chip(12).selected")
                      tap(row, 5)
                      settles(function() { return chip(12).selected }, "chip(12).selected")
                      mouseClick(floating("audience-invite"))
                      tryVerify(function() { return answers.length === 1 })
                      compare(lastAnswer().circleId, 12)
                      compare(lastAnswer().userIds, [2, 3])
                  } },
                { tag: "strangers: Go back keeps the dialog and the picks",
                  run: function() {
                      tap(row, 2)
                      tap(row, 5)
                      mouseClick(floating("audience-invite"))
                      tryVerify(function() { return shown("audience-strangers-text") }, 10000)
                      compare(floating("audience-strangers-text").text,
                              "Ada and Juno Park aren't connected. They'll see each other's name and picture in this session, and nothing more.")
                      mouseClick(floating("audience-strangers-back"))
                      tryVerify(function() { return !shown("audience-strangers-text") })
                      verify(picker.opened)
                      verify(ticked([2, 5]))
                      compare(answers, [])
                      var checks = PeopleTestHooks.requests("/api/together/check")
                      compare(checks[0].json.user_ids, [2, 5])
                  } },
                { tag: "strangers: Invite anyway closes with the picks",
                  run: function() {
                      tap(row, 3)
                      tap(row, 5)
                      tap(row, 2)
                      mouseClick(floating("audience-invite"))
                      tryVerify(function() { return shown("audience-strangers-text") }, 10000)
                      compare(floating("audience-strangers-text").text,
                              "Sam and Juno Park & Juno Park and Ada aren't connected. They'll see each other's name and picture in this session, and nothing more.")
                      mouseClick(floating("audience-strangers-ok"))
                      tryVerify(function() { return answers.length === 1 })
                      compare(lastAnswer().userIds, [3, 5, 2])
                      compare(lastAnswer().circleId, undefined)
                  } },
                { tag: "one person never asks about strangers",
                  run: function() {
                      tap(row, 5)
                      mouseClick(floating("audience-invite"))
                      tryVerify(function() { return answers.length === 1 })
                      compare(PeopleTestHooks.requests("/api/together/check").length, 0)
                  } },
                { tag: "without social.v1: no search, no request, no one by that name",
                  caps: [],
                  run: function() {
                      compare(floating("audience-search").placeholderText, "Type a name")
                      type("zz")
                      PeopleTestHooks.advance(300)
                      tryVerify(function() { var f = floating("audience-no-match"); return f !== null && f.text === "No one by that name." }, 10000, "audience-no-match")
                      verify(!floating("audience-request").visible)
                      wait(100)
                      compare(searches(), [])
                  } },
                { tag: "a query with a space offers no request",
                  run: function() {
                      type("ni na")
                      verify(!floating("audience-request").visible)
                      compare(floating("audience-no-match").text, "Looking…")
                  } },
                { tag: "a username in other letters offers no request",
                  run: function() {
                      type("JUNO")
                      tryVerify(function() { return row(5) !== null && row(5).visible })
                      verify(!floating("audience-request").visible)
                      clearField()
                      type("nina")
                      verify(floating("audience-request").visible)
                      compare(floating("audience-request-title").text, "Send a request to \"nina\"")
                  } },
                { tag: "someone whose app is too old cannot be ticked and Enter skips them",
                  setUp: function() {
                      PeopleTestHooks.control("POST", "user", { username: "juno", update_needed: true })
                  },
                  run: function() {
                      tryVerify(function() { var f = floating("audience-update-5"); return f !== null && f.text === "Juno Park needs to update Ombla" }, 10000, "audience-update-5")
                      tap(row, 5)
                      verify(!row(5).checked)
                      type("ju")
                      keyClick(Qt.Key_Return)
                      verify(!row(5).checked)
                      verify(picker.opened)
                      compare(answers, [])
                  } },
                { tag: "Enter with one match ticks it and empties the field",
                  run: function() {
                      var field = floating("audience-search")
                      keyClick(Qt.Key_Return)
                      verify(picker.opened, "nothing picked: Enter does nothing")
                      type("sa")
                      keyClick(Qt.Key_Return)
                      settles(function() { return ticked([3]) }, "ticked([3])")
                      compare(field.text, "")
                      verify(field.activeFocus)
                      keyClick(Qt.Key_Return)
                      tryVerify(function() { return answers.length === 1 })
                      compare(lastAnswer().userIds, [3])
                  } },
            ]
            for (var i = 0; i < cases.length; ++i) {
                var c = cases[i]
                open(c.caps, c.setUp)
                tryVerify(function() { return floating("audience-footer") !== null })
                c.run()
                cleanup()
            }
        }

        function test_chip_leaves_out_who_must_update() {
            open(undefined, function() {
                PeopleTestHooks.control("POST", "user", { username: "ada", update_needed: true })
            })
            tryVerify(function() { return floating("audience-update-2") !== null })
            tap(chip, 12)
            settles(function() { return ticked([3]) }, "ticked([3])")
            settles(function() { return !row(2).checked }, "!row(2).checked")
            settles(function() { return chip(12).selected }, "chip(12).selected")
            tap(chip, 12)
            settles(function() { return !row(3).checked }, "!row(3).checked")
            tap(chip, 12)
            mouseClick(floating("audience-invite"))
            tryVerify(function() { return answers.length === 1 })
            // Ada is left out, so this is a plain pick of Sam.
            compare(lastAnswer().userIds, [3])
            compare(lastAnswer().circleId, undefined)
        }

        function test_a_scrolled_list_stays_where_it_is() {
            var users = [], connections = []
            for (var i = 0; i < 14; ++i) {
                users.push({ id: 40 + i, username: "guest" + (10 + i), display_name: "Guest " + (10 + i) })
                connections.push({ a: 1, b: 40 + i })
            }
            open(undefined, function() {
                PeopleTestHooks.control("POST", "social", { seed: { connections: connections },
                                                            users: users, circles: [] })
            })
            var list = floating("audience-list")
            tryVerify(function() { return list.count === 14 && list.contentHeight > list.height + 100 },
                      10000, "a list taller than the dialog")
            list.positionViewAtEnd()
            var bottom = list.contentY
            verify(bottom > 100)
            var last = row(53)
            tap(row, 53)
            settles(function() { return ticked([53]) }, "ticked([53])")
            compare(list.contentY, bottom, "a tick keeps the list where it was")
            verify(row(53) === last, "and the row the same")
            // The people loading again change nothing either.
            PeopleTestHooks.bump()
            wait(200)
            compare(list.contentY, bottom)
            verify(row(53).checked)
        }

        function test_a_late_answer_is_dropped_and_found_people_stay() {
            open()
            // An answer for "re" naming a connected Remy comes only after the
            // text changed, so it is not taken.
            PeopleTestHooks.control("POST", "next", {
                path: "/api/people/search", query: { q: "re" }, delay_ms: 1500,
                body: { items: [{ user: { id: 6, display_name: "Remy" }, connected: true,
                                  username: "remy" }] } })
            type("re")
            PeopleTestHooks.advance(300)
            tryVerify(function() { return searches().length === 1 })
            type(" x")
            PeopleTestHooks.advance(300)
            tryVerify(function() { var f = floating("audience-no-match"); return f !== null && f.text === "No one by that name." }, 10000, "audience-no-match")
            tryVerify(function() {
                var all = PeopleTestHooks.requests("/api/people/search")
                return all.length === 2 && all[0].status === 200
            }, 10000, "the held answer went out")
            wait(200)
            clearField()
            verify(row(6) === null, "the late answer added nobody")

            // Remy is not connected: the search offers only a request.
            type("remy")
            PeopleTestHooks.advance(300)
            tryVerify(function() { return searches().length === 3 })
            tryVerify(function() { return floating("audience-request").visible })
            mouseClick(floating("audience-request"))
            tryVerify(function() { var f = floating("audience-request-reply"); return f !== null && f.text === "Asked Remy." }, 10000, "audience-request-reply")
            verify(!floating("audience-request").visible)
            // He accepts while the dialog is open; the next search finds him.
            var incoming = peer("tok-remy", "GET", "/api/connections/requests").body.incoming
            var rid = -1
            for (var i = 0; i < incoming.length; ++i)
                if (incoming[i].user.id === 1)
                    rid = incoming[i].id
            compare(peer("tok-remy", "POST", "/api/connections/requests/" + rid + "/accept").status, 200)
            clearField()
            verify(!floating("audience-request-reply").visible, "a keystroke clears the reply")
            type("remy")
            PeopleTestHooks.advance(300)
            tryVerify(function() { return row(6) !== null }, 10000)
            verify(!floating("audience-request").visible)
            // Found people stay whatever is typed later.
            clearField()
            type("sam")
            clearField()
            // The list lays its new rows out on its next frame.
            tryVerify(function() { return row(6) !== null }, 10000, "a found person stays")
        }
    }
}
