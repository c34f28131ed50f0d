import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The finished-night offer on the virtual clock: 20 s from the latest
// night, its headline, the close button, and "Share" taking the toast away
// before the share dialog opens (without a poster switch for a web poster).
TestCase {
    id: tc
    name: "ShareNightToast"
    width: 1000
    height: 800
    visible: true
    when: windowShown

    Component {
        id: toastComponent
        ShareNightToast {}
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var f = find(kids[i], name)
            if (f)
                return f
        }
        return null
    }
    function overlay() { return tc.Overlay.overlay }
    function open() {
        RecapTestHooks.start({}, "olive", [], Date.UTC(2026, 2, 7, 21))
        return createTemporaryObject(toastComponent, tc, {x: 600, y: 500})
    }
    function cleanup() {
        var close = find(overlay(), "share-card-close")
        if (close)
            mouseClick(close)
        tryVerify(function() { return find(overlay(), "share-card-preview") === null })
        RecapTestHooks.stop()
    }

    function test_theLatestNightStaysTwentySeconds() {
        var t = open()
        compare(t.objectName, "no-share-night")
        compare(t.width, 0)
        var before = ShareTestHooks.goodSessions()
        ShareTestHooks.wrapNight("Heat", [], "/art/posters/1.jpg", 0)
        compare(ShareTestHooks.goodSessions(), before + 1)
        tryVerify(function() { return find(t, "share-night-toast") !== null })
        compare(t.width, 380)
        compare(find(t, "share-night-headline").text, "Movie night · Heat")
        RecapTestHooks.advance(15000)
        ShareTestHooks.wrapNight("Alien", ["  Ana Maria", "Ben"], "", 0)
        compare(ShareTestHooks.goodSessions(), before + 2)
        compare(find(t, "share-night-headline").text, "Movie night with Ana and Ben · Alien")
        RecapTestHooks.advance(19999)
        verify(t.shown, "20 s from the second night")
        RecapTestHooks.advance(1)
        verify(!t.shown)
        compare(t.objectName, "no-share-night")
    }

    function test_closeEndsTheOffer() {
        var t = open()
        ShareTestHooks.wrapNight("Heat", ["Ana"], "", 0)
        tryVerify(function() { return find(t, "share-night-close") !== null })
        mouseClick(find(t, "share-night-close"))
        verify(!t.shown)
    }

    function test_shareRemovesTheToastBeforeTheDialog_data() {
        return [
            {tag: "web poster", poster: "https://example.com/p.jpg"},
            {tag: "no poster", poster: ""},
        ]
    }
    function test_shareRemovesTheToastBeforeTheDialog(data) {
        var t = open()
        ShareTestHooks.wrapNight("Heat", ["Ana"], data.poster, 5400)
        tryVerify(function() { return find(t, "share-night") !== null })
        var sawDialogWithToast = false
        t.shownChanged.connect(function() {
            if (!t.shown && find(overlay(), "share-card-preview") !== null)
                sawDialogWithToast = true
        })
        mouseClick(find(t, "share-night"))
        verify(!t.shown, "gone at once")
        tryVerify(function() { return find(overlay(), "share-card-preview") !== null }, 5000)
        verify(!sawDialogWithToast)
        compare(find(overlay(), "share-card-title").text, "Share your movie night")
        verify(find(overlay(), "share-card-poster") === null, "no poster switch")
        verify(find(overlay(), "session-share-card") !== null)
        mouseClick(find(overlay(), "share-card-close"))
        tryVerify(function() { return find(overlay(), "share-card-preview") === null })
        verify(!t.shown, "closing the dialog does not bring it back")
    }
}
