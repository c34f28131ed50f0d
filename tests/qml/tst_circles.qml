import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The circle manager, editor and members dialogs and the pick-people dialog
// against the test server with the demo's people: Olive manages "Movie club"
// (12) and is invited to Ada's "Book club" (14).
Item {
    id: page
    width: 1440
    height: 900

    Item { id: stage; anchors.fill: parent }
    Component {
        id: managerComponent
        Item {
            id: holder
            property Item snackHost: snack
            property alias manager: manager
            anchors.fill: parent
            SnackHost { id: snack }
            CirclesManager { id: manager; page: holder }
        }
    }
    Component {
        id: pillComponent
        Item {
            property alias pill: pill
            property alias connections: connections
            CircleSwitcherPill { id: pill; x: 40; y: 40 }
            EntryWatch { id: connections; entry: "connectionsProvider" }
        }
    }

    TestCase {
        name: "Circles"
        when: windowShown

        function cleanup() {
            for (var i = stage.children.length - 1; i >= 0; --i)
                stage.children[i].destroy()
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
            var inKids = false
            for (var k = 0; k < kids.length; ++k)
                inKids = inKids || kids[k] === item.contentItem
            if (item.contentItem && !inKids) {
                var c = find(item.contentItem, name)
                if (c)
                    return c
            }
            return null
        }
        function floating(name) { return find(page.Overlay.overlay, name) }
        function shownFloating(name) { var f = floating(name); return f !== null && f.visible }
        function sent(method, path) {
            var all = PeopleTestHooks.requests(path)
            var out = []
            for (var i = 0; i < all.length; ++i)
                if (all[i].method === method)
                    out.push(all[i])
            return out
        }
        function press(name) {
            var item = floating(name)
            verify(item, name + " is there")
            verify(item.visible, "the control is shown")
            if (typeof item.action === "function")
                item.action()
            else
                item.clicked()
        }
        function openManager() {
            PeopleTestHooks.start(["social.v1", "groups.v1", "relationships.v1"], true)
            var holder = createTemporaryObject(managerComponent, stage)
            holder.manager.open()
            tryVerify(function() { return shownFloating("circle-12") }, 15000, "the circles load")
            return holder
        }
        // The values of a circle row's menu, and a choice of one of them as
        // its menu item makes it.
        function menuValues(circleId) {
            var entries = floating("circle-" + circleId).entries
            var out = []
            for (var i = 0; i < entries.length; ++i)
                out.push(entries[i].value)
            return out
        }
        function choose(circleId, value) {
            verify(menuValues(circleId).indexOf(value) >= 0, value + " in the menu of " + circleId)
            var tile = floating("circle-" + circleId)
            tile.menuHandler(value, tile.circle)
        }
        function joinBookClub() {
            compare(PeopleTestHooks.peer("tok-olive", "POST", "/api/circles/14/accept", {}).status, 200)
            PeopleTestHooks.refreshCircles()
            tryVerify(function() { return shownFloating("circle-menu-14") }, 10000, "Book club joined")
        }

        // Leaving or deleting asks first; only a yes with the row still there
        // calls the server, and a failure shows on the page.
        function test_leaveAndDelete_data() {
            return [
                {tag: "delete confirmed", value: "delete", id: 12, yes: true, offline: false,
                 method: "DELETE", path: "/api/circles/12", gone: true},
                {tag: "delete cancelled", value: "delete", id: 12, yes: false, offline: false,
                 method: "DELETE", path: "/api/circles/12", gone: false},
                {tag: "delete offline", value: "delete", id: 12, yes: true, offline: true,
                 method: "DELETE", path: "/api/circles/12", gone: false},
                {tag: "leave confirmed", value: "leave", id: 14, yes: true, offline: false,
                 method: "POST", path: "/api/circles/14/leave", gone: true},
                {tag: "leave cancelled", value: "leave", id: 14, yes: false, offline: false,
                 method: "POST", path: "/api/circles/14/leave", gone: false},
                {tag: "leave offline", value: "leave", id: 14, yes: true, offline: true,
                 method: "POST", path: "/api/circles/14/leave", gone: false},
            ]
        }
        function test_leaveAndDelete(data) {
            var holder = openManager()
            if (data.id === 14)
                joinBookClub()
            // Anyone may leave; only the manager may delete.
            compare(menuValues(data.id), data.id === 12 ? ["people", "rename", "leave", "delete"]
                                                        : ["people", "leave"])
            if (data.offline)
                PeopleTestHooks.goOffline()
            choose(data.id, data.value)
            tryVerify(function() { return shownFloating("circle-confirm-cancel") }, 5000)
            press(data.yes ? "confirm" : "circle-confirm-cancel")
            tryVerify(function() { return !shownFloating("circle-confirm-cancel") }, 5000)
            if (data.offline) {
                var snack = find(holder, "snack-host")
                tryVerify(function() { return snack.visible }, 10000, "the failure is shown")
                compare(snack.text, "You're offline. Try again once you're connected.")
            }
            if (data.gone) {
                tryVerify(function() { return sent(data.method, data.path).length === 1 }, 5000)
                tryVerify(function() { return floating("circle-menu-" + data.id) === null }, 10000,
                          "the row leaves the list")
            } else {
                wait(200)
                compare(sent(data.method, data.path).length, 0, "nothing reached the server")
                verify(shownFloating("circle-menu-" + data.id), "the row stays")
            }
        }

        function test_aBlankNameSavesNothing() {
            openManager()
            press("circle-new")
            tryVerify(function() { return shownFloating("circle-name") }, 5000)
            floating("circle-name").text = "   "
            press("circle-save")
            tryCompare(floating("circle-error"), "text", "Give it a name.", 5000)
            verify(shownFloating("circle-name"), "the editor stays open")
            compare(sent("POST", "/api/circles").length, 0, "no request for a blank name")

            floating("circle-name").text = "Us two"
            mouseClick(floating("circle-pick-3"))
            press("circle-save")
            tryVerify(function() { return sent("POST", "/api/circles").length === 1 }, 5000)
            var body = sent("POST", "/api/circles")[0].json
            compare(body.name, "Us two")
            compare(body.member_ids, [3])
            tryVerify(function() { return !shownFloating("circle-name") }, 5000, "saved and closed")
        }

        // A colour the palette lacks stays the circle's own when only the
        // name changes; the three fields go together.
        function test_renameKeepsAColourOffThePalette() {
            openManager()
            compare(PeopleTestHooks.peer("tok-olive", "PATCH", "/api/circles/12", {color: "#123456"}).status, 200)
            PeopleTestHooks.refreshCircles()
            tryVerify(function() { return floating("circle-12").circle.color === "#123456" }, 10000)
            choose(12, "rename")
            tryVerify(function() { return shownFloating("circle-name") }, 5000)
            compare(floating("circle-name").text, "Movie club")
            floating("circle-name").text = "Film club"
            var before = sent("PATCH", "/api/circles/12").length
            press("circle-save")
            tryVerify(function() { return sent("PATCH", "/api/circles/12").length === before + 1 }, 5000)
            var body = sent("PATCH", "/api/circles/12")[before].json
            compare(body.name, "Film club")
            compare(body.color, "#123456")
            compare(body.emoji, "\u{1F3AC}")
        }

        function test_membersMoveBetweenListsUntilTheCircleIsGone() {
            openManager()
            choose(12, "people")
            tryVerify(function() { return shownFloating("members-done") }, 5000)
            verify(floating("member-2") && floating("member-3"), "Ada and Sam are members")
            verify(floating("member-add-5"), "Juno may be added")
            verify(!floating("member-add-2"), "a member is not offered to add")
            verify(!shownFloating("member-remove-1"), "the manager cannot remove themself here")

            press("member-remove-2")
            tryVerify(function() { return sent("DELETE", "/api/circles/12/members/2").length === 1 }, 5000)
            tryVerify(function() { return floating("member-2") === null && floating("member-add-2") !== null },
                      10000, "Ada moves to the people who may be added")

            // Deleted elsewhere: the open dialog says so instead of a stale list.
            compare(PeopleTestHooks.peer("tok-olive", "DELETE", "/api/circles/12", undefined).status, 204)
            PeopleTestHooks.refreshCircles()
            tryVerify(function() { return shownFloating("circle-gone") }, 10000)
            compare(floating("circle-gone").text, "This circle is gone.")
            verify(!floating("member-3"), "no members of a gone circle")
        }

        // "Pick people…" opens the checklist; Done picks the ticked people
        // in ascending order, Cancel keeps the selection as it was.
        function test_pickPeople() {
            PeopleTestHooks.start(["social.v1", "groups.v1", "relationships.v1"], true)
            var holder = createTemporaryObject(pillComponent, stage)
            var pill = holder.pill
            tryVerify(function() { return pill.visible && holder.connections.hasValue }, 15000,
                      "the switcher shows with the connections")
            var label = find(pill, "circle-current").text

            pill.choose("pick")
            tryVerify(function() { return shownFloating("pick-people-cancel") }, 5000)
            tryVerify(function() { return shownFloating("pick-person-2") && shownFloating("pick-person-5") }, 5000,
                      "the connections are listed")
            verify(!floating("pick-people-done").action, "Done waits for someone ticked")
            mouseClick(floating("pick-person-3"))
            press("pick-people-cancel")
            tryVerify(function() { return !shownFloating("pick-people-cancel") }, 5000)
            compare(find(pill, "circle-current").text, label, "a cancelled pick changes nothing")

            pill.choose("pick")
            tryVerify(function() { return shownFloating("pick-people-cancel") }, 5000)
            verify(!floating("pick-person-3").checked, "a cancelled tick is not kept")
            var order = [3, 2]
            for (var i = 0; i < order.length; ++i)
                mouseClick(floating("pick-person-" + order[i]))
            press("pick-people-done")
            tryVerify(function() { return !shownFloating("pick-people-cancel") }, 5000)
            tryCompare(find(pill, "circle-current"), "text", "\u{1F464} With bestie & Sam", 5000)
        }
    }
}
