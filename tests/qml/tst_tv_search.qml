import QtQuick
import QtTest
import Ombla
import OmblaTest

// The TV search page against the test server: every key of the fixed
// keyboard shows its letter or word, and letters chosen on it search the
// library and list what matches.
TestCase {
    id: test
    name: "TvSearch"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    Component {
        id: searchMaker
        TvSearchScreen { width: 1920; height: 1080 }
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
        if (item.contentItem && item.contentItem !== item)
            return find(item.contentItem, name)
        return null
    }
    // The words drawn on a key.
    function shownOn(item) {
        if (item.text !== undefined && item.objectName === "")
            return item.text
        for (var i = 0; i < item.children.length; ++i) {
            var t = shownOn(item.children[i])
            if (t !== "")
                return t
        }
        return ""
    }
    function cleanup() {
        TvPagesTestHooks.stop()
    }

    function test_labelledKeysSearchTheLibrary() {
        TvPagesTestHooks.start([{ name: "olive", id: 1, token: true }])
        var page = createTemporaryObject(searchMaker, test)
        verify(page)
        for (var name of ["A", "Z", "0", "Space", "Delete", "Clear"])
            compare(shownOn(find(page, "tv-key-" + name)), name)

        find(page, "tv-key-B").selected()
        find(page, "tv-key-E").selected()
        tryVerify(function() { return find(page, "tvSearchQueryText").text.toLowerCase() === "be" })
        var results = find(page, "tv-search-results")
        tryVerify(function() { return results.visible }, 10000, "the answer is listed")
        compare(results.model.length, 1)
        compare(results.model[0].name, "Beta Film")
    }
}
