import QtQuick
import QtTest
import Ombla
import OmblaTest

// The search screen against the test server: the prompt without a
// request, one registry entry per trimmed query, the header as typed, the
// result grid, the failure state, the offline answers and the phone field.
TestCase {
    id: test
    name: "SearchScreen"
    when: windowShown
    // Shown, so pointer and key input reach the views.
    visible: true
    width: 1440
    height: 900

    Component {
        id: screenComponent
        SearchScreen { width: 1440; height: 900 }
    }
    Component {
        id: routerComponent
        QtObject {
            property var went: []
            function go(location) { went = went.concat([location]) }
            function push(location) {}
        }
    }

    function init() { CatalogTestHooks.start() }
    function cleanup() { CatalogTestHooks.stop() }

    function asked() {
        return CatalogTestHooks.requests("/api/search").map(function(r) {
            var q = r.query_items.filter(function(p) { return p[0] === "q" })
            return q.length ? q[0][1] : null
        })
    }
    function open(q, props) {
        var p = props || {}
        p.q = q
        return createTemporaryObject(screenComponent, test, p)
    }
    function cardNames(screen) {
        var view = findChild(screen, "search-results")
        var out = []
        for (var i = 0; i < view.cards.length; ++i)
            out.push(view.cards[i].name)
        return out
    }
    function waitPhase(screen, phase) {
        var view = findChild(screen, "search-results")
        verify(view)
        tryCompare(view, "phase", phase, 10000)
        return view
    }

    function test_empty_query_prompts_and_asks_nothing_data() {
        return [ { tag: "no q", q: "" }, { tag: "spaces", q: "    " } ]
    }
    function test_empty_query_prompts_and_asks_nothing(data) {
        var empty = open(data.q)
        verify(findChild(empty, "search-prompt"))
        verify(!findChild(empty, "search-results"))
        // A later query's request is on record once its answer shows; the
        // empty screen's would be before it.
        var marker = open("Film")
        waitPhase(marker, "results")
        compare(asked(), ["Film"])
    }

    function test_matches_by_title_cast_and_year_data() {
        return [
            { tag: "title", q: "film", names: ["Alpha Film", "Beta Film"] },
            { tag: "cast member", q: "mara quill", names: ["Alpha Film"] },
            { tag: "year", q: "2018", names: ["Beta Film"] },
        ]
    }
    function test_matches_by_title_cast_and_year(data) {
        var s = open(data.q)
        waitPhase(s, "results")
        compare(cardNames(s), data.names)
    }

    function test_padded_query_shares_the_trimmed_entry() {
        var padded = open("  film  ")
        var bare = open("film")
        compare(findChild(padded, "search-query").text, "\"film\"")
        waitPhase(padded, "results")
        waitPhase(bare, "results")
        compare(asked(), ["film"])
    }

    function test_ampersand_and_inner_spaces_shown_as_typed() {
        var s = open("tom &  jerry")
        compare(findChild(s, "search-query").text, "\"tom &  jerry\"")
        waitPhase(s, "none")
        compare(asked(), ["tom &  jerry"])
        var empty = findChild(s, "search-empty")
        compare(empty.title, "No matches for \"tom &  jerry\"")
    }

    function test_server_error_is_unavailable() {
        CatalogTestHooks.control("POST", "next", { path: "/api/search", status: 500,
                                                   body: { error: "x", message: "no" } })
        var s = open("film")
        waitPhase(s, "failed")
        compare(findChild(s, "search-empty").title, "Search is unavailable right now")
        compare(findChild(s, "search-empty").message, "")
    }

    function test_server_gone_answers_from_the_saved_catalog() {
        // A page of titles saved while online is what the offline search reads.
        var grid = createTemporaryObject(Qt.createComponent("qrc:/Ombla/BrowseScreen.qml"),
                                         test, { width: 1440, height: 900 })
        tryVerify(function() { return findChild(grid, "browse-grid").count === 2 }, 10000)
        tryVerify(function() { return CatalogTestHooks.writesSettled() }, 10000)
        grid.destroy()
        CatalogTestHooks.stopServer()
        var s = open("beta")
        waitPhase(s, "results")
        compare(cardNames(s), ["Beta Film"])
    }

    function test_phone_field_navigates_once_after_typing() {
        var router = createTemporaryObject(routerComponent, test)
        var s = open("", { width: 400, router: router })
        var input = findChild(s, "phone-search")
        verify(input.activeFocus)
        keyClick("a")
        keyClick("b")
        keyClick("c")
        tryVerify(function() { return router.went.length === 1 }, 5000)
        compare(router.went, ["/search?q=abc"])
        mouseClick(findChild(s, "phone-search-clear"))
        compare(input.text, "")
        tryVerify(function() { return router.went.length === 2 }, 5000)
        compare(router.went[1], "/search")
    }
}
