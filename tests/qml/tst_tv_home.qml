import QtQuick
import QtTest
import Ombla
import OmblaTest

// The TV home page under the TV root in TV mode, against the test server:
// an episode half watched, a date with Ada under way, the shared list and
// the server's own rows, each row with its cards in page order; the first
// card has the focus, the arrows move it from card to card across the rows
// and Enter opens the focused title's TV page.
TestCase {
    id: test
    name: "TvHome"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    Component {
        id: homeMaker
        TvRoot {
            width: 1920
            height: 1080
            TvHomeScreen { anchors.fill: parent }
        }
    }

    // The app's own frame around the pages: the root navigator with the
    // shells' hosts, showing the router's locations.
    Component {
        id: appMaker
        TvRoot {
            width: 1920
            height: 1080
            RouteNavigator {
                objectName: "rootNavigator"
                anchors.fill: parent
                router: TvPagesTestHooks.router()
                entries: router ? router.entries : []
                shellComponent: Component { ShellHost {} }
            }
        }
    }
    Component {
        id: rowsProbe
        TvHomeState {}
    }

    readonly property var olive: ({ name: "olive", id: 1, token: true })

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
        if (item.contentItem && item.contentItem !== item)
            return find(item.contentItem, name)
        return null
    }
    function focusedName() {
        var item = test.Window.window.activeFocusItem
        while (item && item.objectName === "")
            item = item.parent
        return item ? item.objectName : ""
    }
    // A row model's rows (key, title, cards...) in page order.
    function rowsOf(model) {
        var rows = []
        for (var i = 0; model && i < model.count; ++i)
            rows.push(model.get(i))
        return rows
    }
    function rowOf(page, key) {
        var list = find(page, "tv-home")
        var rows = rowsOf(list ? list.model : null)
        for (var i = 0; i < rows.length; ++i) {
            if (rows[i].key === key)
                return rows[i]
        }
        return null
    }
    function names(row) {
        return row.cards.map(function(c) { return c.name })
    }
    function cleanup() {
        TvPagesTestHooks.stop()
    }

    function test_rowsWithTheirData() {
        TvPagesTestHooks.start([olive])
        compare(TvPagesTestHooks.peer("tok-olive", "PUT", "/api/watch-state/32",
                                      { position_s: 600, duration_s: 2400 }), 200)
        compare(TvPagesTestHooks.peer("tok-olive", "POST", "/api/dates", {
            title_id: 2, starts_at: "2030-01-10T19:00:00.000Z", guest_ids: [2]
        }), 201)
        var date = TvPagesTestHooks.control("GET", "dates", {}).items[0]
        TvPagesTestHooks.control("POST", "dates/start", { id: date.id })

        var page = createTemporaryObject(homeMaker, test)
        verify(page)
        TvPagesTestHooks.enterTv()
        tryVerify(function() { return find(page, "tvRootState").started }, 10000)
        // Each row comes from its own source and loads on its own.
        var cont = null, tonight = null, list = null, fresh = null, films = null, series = null
        tryVerify(function() { return (cont = rowOf(page, "tv-row-continue")) !== null }, 10000,
                  "what to continue")
        tryVerify(function() { return (tonight = rowOf(page, "tv-row-tonight")) !== null }, 10000,
                  "tonight's date")
        tryVerify(function() { return (list = rowOf(page, "tv-row-list")) !== null }, 10000,
                  "the shared list")
        tryVerify(function() { return (fresh = rowOf(page, "tv-row-new")) !== null }, 10000)
        tryVerify(function() { return (films = rowOf(page, "tv-row-films")) !== null }, 10000)
        tryVerify(function() { return (series = rowOf(page, "tv-row-series")) !== null }, 10000)

        var keys = rowsOf(find(page, "tv-home").model).map(function(r) { return r.key })
        compare(keys, ["tv-row-continue", "tv-row-tonight", "tv-row-list", "tv-row-new",
                       "tv-row-films", "tv-row-series"], "page order, no schedule row")

        compare(cont.title, "Continue watching")
        verify(cont.stills)
        compare([cont.itemWidth, cont.itemHeight], [480, 340])
        compare(cont.cards.length, 1)
        compare(cont.cards[0].name, "Gamma Show")
        compare(cont.cards[0].subtitle, "S01E02 · Second")
        fuzzyCompare(cont.cards[0].progress, 0.25, 0.001)

        compare(tonight.title, "Tonight's lineup")
        compare(tonight.subtitle, "Movie date with Ada · on now")
        compare(names(tonight), ["Beta Film"])
        compare(names(list), ["Gamma Show"])
        compare([list.itemWidth, list.itemHeight], [260, 390])
        compare(names(fresh).length, 3)
        compare(names(films).sort(), ["Alpha Film", "Beta Film"])
        compare(names(series), ["Gamma Show"])
        verify(!find(page, "tv-row-device"), "nothing downloaded")

        // The drawn rows follow; the first card of the first row has the focus.
        tryVerify(function() { return find(page, "tv-row-tonight-0") !== null }, 10000)
        compare(find(page, "tv-row-tonight").subtitle, "Movie date with Ada · on now")
        compare(find(page, "tv-row-tonight-0").name, "Beta Film")
        tryVerify(function() { return focusedName() === "tv-row-continue-0-focus" }, 10000,
                  "the first card has the focus")

        // The arrows reach the TV's focus moves, not the lists' own keys.
        var path = []
        for (var key of [Qt.Key_Down, Qt.Key_Down, Qt.Key_Up]) {
            keyClick(key)
            path.push(focusedName())
        }
        compare(path, ["tv-row-tonight-0-focus", "tv-row-list-0-focus", "tv-row-tonight-0-focus"])
        keyClick(Qt.Key_Return)
        tryCompare(TvPagesTestHooks, "location", "/tv/title/2", 10000)
    }

    // Picked on the who's page with every row already loaded (as when the
    // saved home page shows at once): the navigator makes the TV frame and
    // the page before it sizes them and hands them the focus, and the
    // first card must keep that focus with the page still at its start.
    function test_firstCardFocusedWhenTheRowsAreThereAtOnce() {
        TvPagesTestHooks.start([olive])
        var probe = createTemporaryObject(rowsProbe, test)
        var keys = function() { return rowsOf(probe.rows).map(function(r) { return r.key }) }
        tryVerify(function() {
            return keys().join() === "tv-row-list,tv-row-new,tv-row-films,tv-row-series"
        }, 10000, "every row loaded")

        var app = createTemporaryObject(appMaker, test)
        TvPagesTestHooks.enterTv()
        tryVerify(function() { return find(app, "tvRootState").started }, 10000)
        tryVerify(function() { return focusedName() === "tv-profile-u1-focus" }, 10000,
                  "who's watching")
        keyClick(Qt.Key_Return)
        tryCompare(TvPagesTestHooks, "location", "/tv/home", 10000)
        var nav = find(app, "rootNavigator")
        tryVerify(function() { return find(app, "tv-home") !== null && !nav.busy }, 10000,
                  "the home shown")
        compare(focusedName(), "tv-row-list-0-focus", "the first card has the focus")
        var list = find(app, "tv-home")
        compare(list.contentY, list.originY - list.topMargin, "the page at its start")
    }
}
