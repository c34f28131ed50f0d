import QtQuick
import QtTest
import Ombla
import OmblaTest

// The invitations of every profile on the TV against the test server: the
// tray closes before another profile's PIN pad opens, the right PIN
// switches, joins and opens the lobby over the TV home; the active
// profile's own date goes to the TV home even when its answer fails; and
// without the server's capability nothing of the others is shown.
TestCase {
    id: test
    name: "TvInvites"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    Component {
        id: hostMaker
        Item {
            width: 1920
            height: 1080
            property alias tray: tray
            property alias dialogs: dialogs
            TvInviteTrayHost { id: tray }
            EntryWatch { id: dialogs; entry: "tvDialogsProvider" }
        }
    }

    readonly property var olive: ({ name: "olive", id: 1, token: true })
    readonly property var ada: ({ name: "ada", id: 2, token: true })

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
    function tileOf(host, prefix) {
        var tiles = find(host, "tv-invite-tray")
        var found = null
        function walk(item) {
            if (found || !item)
                return
            if (item.objectName.indexOf(prefix) === 0)
                found = item
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i])
            if (item.contentItem && item.contentItem !== item)
                walk(item.contentItem)
        }
        walk(tiles)
        return found
    }
    function cleanup() {
        TvPagesTestHooks.stop()
    }

    function test_anotherProfilesSessionWithItsPin() {
        TvPagesTestHooks.start([olive, ada], ["tv_invites.v1"])
        TvPagesTestHooks.setPin("u2", "1357")
        compare(TvPagesTestHooks.peer("tok-olive", "POST", "/api/together",
                                      { title_id: 1, invite_user_ids: [2] }), 200)
        var host = createTemporaryObject(hostMaker, test)
        TvPagesTestHooks.openTray()
        tryVerify(function() { return host.tray.visible })
        tryVerify(function() { return tileOf(host, "tv-invite-u2:tg:") !== null }, 5000)
        var tile = tileOf(host, "tv-invite-u2:tg:")
        compare(tile.label, "Invite for Ada")
        var sessionId = tile.objectName.split(":tg:")[1]
        var trayWasOpenAtPad = null
        host.dialogs.updated.connect(function() {
            if (host.dialogs.value && trayWasOpenAtPad === null)
                trayWasOpenAtPad = TvPagesTestHooks.trayOpen()
        })
        tile.selected()
        tryVerify(function() { return host.dialogs.value && host.dialogs.value.kind === "pin" })
        compare(trayWasOpenAtPad, false, "the tray closes before the pad opens")
        compare(host.dialogs.value.title, "Ada's PIN")
        for (var d of "1357")
            host.dialogs.holder.pinDigit(d)
        tryCompare(TvPagesTestHooks, "location", "/together", 5000)
        compare(TvPagesTestHooks.signedInAs(), "ada")
        compare(TvPagesTestHooks.requestCount("POST", "/api/together/" + sessionId + "/join"), 1)
        compare(TvPagesTestHooks.inviteCount(), 0, "the accepted invitation left the map")
    }

    function test_ownDateGoesHomeEvenWhenTheAnswerFails() {
        TvPagesTestHooks.start([olive, ada], ["tv_invites.v1"])
        compare(TvPagesTestHooks.peer("tok-sam", "POST", "/api/dates", {
            title_id: 2, starts_at: "2030-01-10T19:00:00.000Z", guest_ids: [1]
        }), 201)
        var host = createTemporaryObject(hostMaker, test)
        TvPagesTestHooks.openTray()
        tryVerify(function() { return tileOf(host, "tv-invite-u1:date:") !== null }, 5000)
        var tile = tileOf(host, "tv-invite-u1:date:")
        verify(tile.label.indexOf("Sam: Beta Film, ") === 0, tile.label)
        var id = tile.objectName.split(":date:")[1]
        TvPagesTestHooks.control("POST", "next", {
            method: "POST", path: "/api/dates/" + id + "/respond", status: 500,
            body: { error: "x", message: "boom" }
        })
        tile.selected()
        tryCompare(TvPagesTestHooks, "location", "/tv/home", 5000)
        verify(!host.dialogs.value, "no PIN for the active profile")
        compare(TvPagesTestHooks.signedInAs(), "olive")
    }

    function test_withoutTheCapabilityNothingOfTheOthers() {
        TvPagesTestHooks.start([olive, ada], [])
        compare(TvPagesTestHooks.peer("tok-olive", "POST", "/api/together",
                                      { title_id: 1, invite_user_ids: [2] }), 200)
        TvPagesTestHooks.refreshInvites()
        compare(TvPagesTestHooks.inviteCount(), 0)
        compare(TvPagesTestHooks.requestCount("GET", "/api/together/invites"), 0)
        var host = createTemporaryObject(hostMaker, test)
        TvPagesTestHooks.openTray()
        tryVerify(function() { return host.tray.visible })
        verify(find(host, "tv-invite-tray").visible)
    }
}
