import QtQuick
import QtTest
import Ombla
import OmblaTest

// The shared list page over a list the test publishes: its states, header
// and filters for a couple and for a group, the empty filter states, the
// tiles' marks and entrance delays, and the pick button.
Item {
    id: page
    width: 1440
    height: 900
    property var router: fakeRouter

    QtObject {
        id: fakeRouter
        property var went: []
        function push(l) {}
        function go(l) { went = went.concat([l]) }
    }
    QtObject {
        id: fakePicker
        property var opened: []
        function show(entries) { opened = opened.concat([entries.length]) }
    }
    Item { id: stage; anchors.fill: parent }

    Component {
        id: screenComponent
        WatchlistScreen { anchors.fill: parent; router: fakeRouter }
    }

    TestCase {
        name: "ListPage"
        when: windowShown

        function init() {
            CardTestHooks.start()
            fakeRouter.went = []
            fakePicker.opened = []
        }
        function cleanup() {
            for (var i = stage.children.length - 1; i >= 0; --i)
                stage.children[i].destroy()
            wait(0)
            CardTestHooks.stop()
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
            return null
        }
        function person(id, name) { return {id: id, username: name} }
        function item(id, users, all, of) {
            return {title: {id: id, kind: "movie", name: "Film " + id}, users: users, all: all, of: of}
        }
        function open(items, group) {
            var s = createTemporaryObject(screenComponent, stage, {picker: fakePicker})
            if (items !== undefined)
                CardTestHooks.setList(JSON.stringify({items: items}), group)
            return s
        }
        function pillLabel(s, name) {
            var pill = find(s, "filter-" + name)
            return pill ? pill.label + " " + pill.count : "missing"
        }
        readonly property var me: person(1, "olive")
        readonly property var ada: person(2, "ada")
        readonly property var sam: person(3, "sam")
        readonly property var kim: person(4, "kim")

        function test_loadingThenFailure() {
            var s = open()
            verify(find(s, "watchlist-skeleton").visible)
            CardTestHooks.failList()
            verify(find(s, "watchlist-failed").visible)
            verify(!find(s, "watchlist-skeleton").visible)
            verify(!find(s, "watchlist-body").visible)
        }

        function test_aCoupleWithOneSharedEntry() {
            var s = open([item(10, [me, ada], true, 2)], 2)
            verify(find(s, "watchlist-body").visible)
            compare(find(s, "watchlist-header-line").text, "1 title  ·  1 you both want")
            compare(pillLabel(s, "both"), "Both of us 1")
            compare(pillLabel(s, "theirs"), "ada's 0")
            var tile = find(s, "watchlist-tile-10")
            verify(tile)
            var badge = find(tile, "both-badge")
            verify(badge.visible)
            compare(badge.shownTooltip, "You both want to watch this")
        }

        function test_aGroupOfFour() {
            var s = open([item(11, [me, sam], false, 4), item(12, [ada], false, 4)], 4)
            compare(pillLabel(s, "theirs"), "Others' 1")
            compare(pillLabel(s, "both"), "Everyone 0")
            var pill = find(s, "want-count-11")
            verify(pill && pill.visible)
            compare(ListRules.wantCount(pill.entry), "2 of 4 want this")
            var other = find(s, "want-count-12")
            verify(!other || !other.visible, "one person wanting it is no count")
        }

        function test_emptyFilterAndShowAll() {
            var s = open([item(20, [me, ada], true, 2), item(21, [me], false, 2)], 2)
            find(s, "filter-theirs").tapped()
            var empty = find(s, "watchlist-empty-filter")
            verify(empty.visible)
            compare(empty.title, "Nothing only ada added")
            compare(empty.message, "You've already said yes to everything on ada's side.")
            verify(!find(s, "watchlist-grid").visible)
            find(empty, "watchlist-show-all").action()
            compare(s.filter, "all")
            verify(find(s, "watchlist-grid").visible)
            verify(!empty.visible)
        }

        function test_mineEmptyInAGroupSaysThey() {
            var s = open([item(30, [ada], false, 3)], 3)
            find(s, "filter-mine").tapped()
            compare(find(s, "watchlist-empty-filter").message, "Everything you added, they wants too. Cute.")
        }

        function test_entranceDelays() {
            var items = []
            for (var i = 0; i < 14; ++i)
                items.push(item(100 + i, [me], false, 2))
            var s = open(items, 2)
            compare(find(s, "all-111").delay, 495)
            compare(find(s, "all-112").delay, 540)
            compare(find(s, "all-113").delay, 540)
            // Another filter keys the tiles anew, so their entrance plays again.
            find(s, "filter-mine").tapped()
            verify(find(s, "mine-100"))
            compare(find(s, "mine-100").progress, 0)
        }

        function test_pickButton() {
            var s = open([], 2)
            verify(find(s, "watchlist-empty").visible)
            var pick = find(s, "pick-tonight")
            verify(!pick.live)
            mouseClick(pick)
            compare(fakePicker.opened.length, 0, "an empty list picks nothing")
            CardTestHooks.setList(JSON.stringify({items: [item(40, [me], false, 2), item(41, [ada], false, 2)]}), 2)
            find(s, "filter-mine").tapped()
            verify(pick.live)
            mouseClick(pick)
            compare(fakePicker.opened, [2], "the whole list, not the filtered one")
        }

        function test_emptyListGoesBrowsing() {
            var s = open([], 2)
            compare(find(s, "watchlist-header-line").text, "Things you both want to watch, in one place.")
            verify(!find(s, "watchlist-filters").visible)
        }
    }
}
