import QtQuick
import QtTest
import Ombla

// The set-up screen on the app's own entries (signed in, default address):
// the first step as it opens, and that a signed-in page neither saves
// another address nor asks it anything.
TestCase {
    id: test
    name: "SetupScreen"
    when: windowShown
    visible: true
    width: 1200
    height: 900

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
        if (item.contentItem && item.contentItem !== item) {
            var inContent = find(item.contentItem, name)
            if (inContent)
                return inContent
        }
        return null
    }

    QtObject {
        id: fakeRouter
        property var went: []
        function go(location) { went = went.concat([location]) }
    }

    Component { id: setupScreen; SetupScreen { anchors.fill: parent } }
    EntryWatch { id: prefs; entry: "prefsProvider" }

    function test_firstStepAsItOpens() {
        var s = createTemporaryObject(setupScreen, test, { router: fakeRouter })
        verify(find(s, "setup-step-server"))
        var field = find(s, "setup-server")
        compare(field.text, prefs.value.serverUrl)
        compare(field.placeholderText, "http://192.168.1.20:8080")
        tryVerify(function() { return field.activeFocus })
        compare(find(s, "setup-error").visible, false)
        compare(find(s, "setup-back").text, "Back to sign in")
        compare(find(s, "setup-next").Accessible.name, "Continue")

        fakeRouter.went = []
        mouseClick(find(s, "setup-back"))
        compare(fakeRouter.went, ["/login"])
    }

    function test_signedInPageKeepsTheSavedAddress() {
        var s = createTemporaryObject(setupScreen, test, { router: fakeRouter })
        var before = prefs.value.serverUrl
        var field = find(s, "setup-server")
        field.forceActiveFocus()
        field.selectAll()
        keyClick(Qt.Key_Delete)
        // Typed keys, so the page hears the edit as a person makes it.
        var typed = "other.lan:9000"
        for (var i = 0; i < typed.length; ++i)
            keyClick(typed[i])
        compare(s.page.serverText, typed)
        keyClick(Qt.Key_Return)
        var box = find(s, "setup-error")
        tryCompare(box, "visible", true)
        compare(s.page.error, "Sign out first to set up another server.")
        compare(prefs.value.serverUrl, before)
        compare(s.page.busy, false)
        verify(find(s, "setup-step-server"))
    }
}
