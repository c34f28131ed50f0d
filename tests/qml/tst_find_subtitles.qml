import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The online subtitle dialog over the test server: the spinner from the
// first frame, the language chips, the rows, an error in place of the
// list, a pick that closes the dialog with the saved file, and Close.
TestCase {
    id: tc
    name: "FindSubtitles"
    width: 1000
    height: 700
    visible: true
    when: windowShown

    Component {
        id: dialogComponent
        FindSubtitlesDialog {}
    }

    property var dialog: null
    property var search: null

    function init() {
        ServerScreenHooks.start()
        search = ServerScreenHooks.subtitleSearch(202, "Show.S01E02.mkv")
        dialog = dialogComponent.createObject(tc, { search: search })
        search.search()
        dialog.open()
        tryVerify(function() { return dialog.opened })
    }
    function cleanup() {
        if (dialog) {
            dialog.destroy()
            dialog = null
        }
        wait(0)
        search = null
        ServerScreenHooks.stop()
    }
    function item(name) {
        var found = findChild(dialog.contentItem, name)
        verify(found, name)
        return found
    }
    function rowsShown() {
        tryVerify(function() { return search.body === "list" })
        var list = item("subtitle-results")
        tryVerify(function() { return list.visible && list.count > 0 })
        return list
    }

    function test_spinnerFirstThenRowsOnThai() {
        verify(item("subtitle-spinner").visible, "the spinner shows from the first frame")
        var list = rowsShown()
        compare(list.count, 3)
        compare(search.lang, "th")
        verify(!item("subtitle-spinner").visible)
        compare(item("lang-th").color, Theme.accent)
        compare(search.rows[1].title, "Subtitle 78")
    }

    function test_chipsSearchAgainAlsoTheChosenOne() {
        rowsShown()
        compare(ServerScreenHooks.requestCount("/api/subtitles/search"), 1)
        mouseClick(item("lang-th"))
        tryCompare(search, "loading", false)
        compare(ServerScreenHooks.requestCount("/api/subtitles/search"), 2)
        mouseClick(item("lang-ja"))
        tryCompare(search, "lang", "ja")
        tryCompare(search, "loading", false)
        compare(ServerScreenHooks.requestCount("/api/subtitles/search"), 3)
        compare(item("lang-ja").color, Theme.accent)
    }

    function test_anErrorTakesThePlaceOfTheList() {
        rowsShown()
        ServerScreenHooks.control("subtitles", '{"configured": false}')
        mouseClick(item("lang-en"))
        var message = item("subtitle-message")
        tryVerify(function() { return message.visible })
        compare(message.text, "Online subtitle search isn't set up on the server yet.")
        verify(!item("subtitle-results").visible)
        ServerScreenHooks.control("subtitles", '{"configured": true, "items": {"*": []}}')
        mouseClick(item("lang-en"))
        tryCompare(message, "text", "No subtitles found in this language.")
    }

    function test_aTappedRowIsFetchedAndTheDialogCloses() {
        ServerScreenHooks.control("subtitles", '{"fetched": {"language": "th", "format": "vtt", "sdh": true}}')
        var list = rowsShown()
        var row = findChild(list, "subtitle-row-0")
        verify(row)
        mouseClick(row)
        tryCompare(search, "open", false)
        verify(ServerScreenHooks.supportFileExists("Show.S01E02.th.os77.sdh.vtt"))
    }

    function test_closeEndsWithoutAResult() {
        rowsShown()
        mouseClick(item("subtitle-close"))
        tryCompare(search, "open", false)
        tryCompare(dialog, "opened", false)
    }
}
