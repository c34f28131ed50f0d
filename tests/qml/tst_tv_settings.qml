import QtQuick
import QtTest
import Ombla
import OmblaTest

// The TV settings page under the TV root in TV mode, against the test
// server: a refused code request keeps the code on screen and says why; a
// second account pairing with the shown code through the server takes the
// code away and lists the new remote, which can be removed again; the PIN
// set, refused at "Once more", changed and removed; and signing a person
// out ends that person's sign-in on the server.
TestCase {
    id: test
    name: "TvSettings"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    Component {
        id: rootMaker
        TvRoot {
            width: 1920
            height: 1080
            property alias dialogs: dialogs
            TvSettingsScreen { anchors.fill: parent }
            EntryWatch { id: dialogs; entry: "tvDialogsProvider" }
        }
    }

    readonly property var olive: ({ name: "olive", id: 1, token: true })
    readonly property var ada: ({ name: "ada", id: 2, token: true })
    readonly property var sam: ({ name: "sam", id: 3, token: true })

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
    function shown(host, name) {
        var item = find(host, name)
        return item !== null && item.visible
    }
    // The page under a started TV root.
    function open(profiles, caps) {
        TvPagesTestHooks.start(profiles, caps || [])
        var host = createTemporaryObject(rootMaker, test)
        verify(host)
        TvPagesTestHooks.enterTv()
        tryVerify(function() { return find(host, "tvRootState").started }, 10000,
                  "TV mode started the root's services")
        return host
    }
    function dialog(host, kind, title) {
        tryVerify(function() {
            var d = host.dialogs.value
            return d && d.kind === kind && d.title === title
        }, 10000, title)
        return host.dialogs.value
    }
    function enter(host, pin) {
        for (var d of pin)
            host.dialogs.holder.pinDigit(d)
    }
    function cleanup() {
        TvPagesTestHooks.stop()
    }

    function test_aRefusedCodeRequestKeepsTheShownCode() {
        var host = open([olive], ["remote.v1"])
        tryVerify(function() { return shown(host, "tv-remote-new-code") }, 10000)
        var button = find(host, "tv-remote-new-code")
        compare(button.text, "Show a code")
        button.selected()
        var code = find(host, "tv-remote-code")
        tryVerify(function() { return /^\d{3} \d{3}$/.test(code.text) }, 10000, "six digits in two groups")
        var first = code.text
        compare(button.text, "New code")

        TvPagesTestHooks.control("POST", "next", {
            method: "POST", path: "/api/remote/code", status: 503,
            body: { error: "busy", message: "Codes are resting." }
        })
        button.selected()
        tryCompare(find(host, "tv-remote-code-error"), "text", "Codes are resting.", 10000)
        verify(shown(host, "tv-remote-code-error"))
        compare(code.text, first, "the shown code stays")
        verify(code.visible)

        // The next code clears the message.
        button.selected()
        tryVerify(function() { return code.text !== first && /^\d{3} \d{3}$/.test(code.text) }, 10000)
        verify(!shown(host, "tv-remote-code-error"))
        compare(TvPagesTestHooks.requestCount("POST", "/api/remote/code"), 3)
    }

    function test_aSecondAccountPairsThroughTheServer() {
        TvPagesTestHooks.start([olive], ["remote.v1"])
        TvPagesTestHooks.goLive()
        tryVerify(function() { return TvPagesTestHooks.liveOpen() }, 10000, "the live channel is open")
        var host = createTemporaryObject(rootMaker, test)
        TvPagesTestHooks.enterTv()
        tryVerify(function() { return find(host, "tvRootState").started }, 10000)
        tryVerify(function() { return shown(host, "tv-remote-new-code") }, 10000)
        var button = find(host, "tv-remote-new-code")
        button.selected()
        var code = find(host, "tv-remote-code")
        tryVerify(function() { return /^\d{3} \d{3}$/.test(code.text) }, 10000)

        compare(TvPagesTestHooks.peer("tok-sam", "POST", "/api/remote/pair",
                                      { code: code.text.replace(" ", "") }), 200)
        var pairings = TvPagesTestHooks.control("GET", "remote", {}).pairings
        compare(pairings.length, 1)
        var key = "tv-remote-" + pairings[0].id
        tryVerify(function() { return !code.visible }, 10000, "the used code goes away")
        compare(button.text, "Show a code")
        tryVerify(function() { return shown(host, key) }, 10000, "the new remote is listed")
        var row = find(host, key)
        compare(row.subtitle, "Paired by Sam")
        verify(row.title !== "", "the remote's name")
        compare(row.trailing, "Remove")

        // Removing it asks first, then the server forgets the pairing.
        row.selected()
        var asked = dialog(host, "confirm", "Remove " + row.title + " as a remote?")
        compare(asked.yes, "Remove")
        host.dialogs.holder.answer("yes")
        tryVerify(function() { return find(host, key) === null }, 10000, "the row goes")
        compare(TvPagesTestHooks.control("GET", "remote", {}).pairings.length, 0)
    }

    function test_thePinSetRefusedChangedAndRemoved() {
        var host = open([olive])
        var row = find(host, "tv-pin")
        compare(row.title, "Add a PIN")

        // A different PIN at "Once more" is refused; backing out saves none.
        row.selected()
        var pick = dialog(host, "pin", "Pick a 4-digit PIN")
        compare(pick.message, "Asked when switching to you on this TV.")
        enter(host, "1234")
        dialog(host, "pin", "Once more")
        enter(host, "4321")
        tryVerify(function() { return host.dialogs.value && host.dialogs.value.wrong })
        compare(host.dialogs.value.title, "Once more", "the pad stays open")
        host.dialogs.holder.dismiss()
        tryVerify(function() { return !host.dialogs.value })
        compare(row.title, "Add a PIN")

        row.selected()
        dialog(host, "pin", "Pick a 4-digit PIN")
        enter(host, "1234")
        dialog(host, "pin", "Once more")
        enter(host, "1234")
        tryCompare(row, "title", "Your PIN is on", 10000)

        // Changing it asks the current PIN until it is right.
        row.selected()
        var choice = dialog(host, "choose", "Your PIN")
        compare(choice.entries.map(function(e) { return e.label }), ["Change PIN", "Remove PIN"])
        host.dialogs.holder.answer("change")
        dialog(host, "pin", "Your current PIN")
        enter(host, "9999")
        tryVerify(function() { return host.dialogs.value && host.dialogs.value.wrong })
        compare(host.dialogs.value.title, "Your current PIN")
        enter(host, "1234")
        dialog(host, "pin", "Pick a 4-digit PIN")
        enter(host, "5678")
        dialog(host, "pin", "Once more")
        enter(host, "5678")
        tryVerify(function() { return !host.dialogs.value })

        // The old PIN no longer opens it; the new one removes it.
        row.selected()
        dialog(host, "choose", "Your PIN")
        host.dialogs.holder.answer("remove")
        dialog(host, "pin", "Your current PIN")
        enter(host, "1234")
        tryVerify(function() { return host.dialogs.value && host.dialogs.value.wrong },
                  5000, "the changed PIN holds")
        enter(host, "5678")
        tryCompare(row, "title", "Add a PIN", 10000)
        verify(!host.dialogs.value)
    }

    function test_signingSomeoneOutEndsTheirSignInOnTheServer() {
        var host = open([olive, ada, sam])
        verify(shown(host, "tv-person-u2") && shown(host, "tv-person-u3"))
        verify(!find(host, "tv-person-u1"), "never the active profile")
        verify(TvPagesTestHooks.serverHasToken("tok-ada"))

        find(host, "tv-person-u2").selected()
        var asked = dialog(host, "confirm", "Sign Ada out of this TV?")
        compare(asked.yes, "Sign out")
        host.dialogs.holder.answer("yes")
        tryVerify(function() { return !TvPagesTestHooks.serverHasToken("tok-ada") }, 10000,
                  "the server no longer holds Ada's token")
        tryVerify(function() { return find(host, "tv-person-u2") === null }, 10000)
        verify(shown(host, "tv-person-u3"))
        verify(TvPagesTestHooks.serverHasToken("tok-olive") && TvPagesTestHooks.serverHasToken("tok-sam"))
        compare(TvPagesTestHooks.requestCount("POST", "/api/auth/logout"), 1)
        compare(TvPagesTestHooks.signedInAs(), "olive")
    }
}
