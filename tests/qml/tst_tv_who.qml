import QtQuick
import QtTest
import Ombla
import OmblaTest

// Who's watching and adding someone, against the test server with couch
// profiles of its accounts: the tiles and switches for no, one and three
// profiles, the couch picks, a profile whose token is gone, the invite
// buttons with their badges, and the sign-in page's one sign-in per press
// run.
TestCase {
    id: test
    name: "TvWho"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    Component {
        id: whoMaker
        Item {
            width: 1920
            height: 1080
            property alias page: page
            property alias dialogs: dialogs
            TvWhoScreen { id: page; anchors.fill: parent }
            EntryWatch { id: dialogs; entry: "tvDialogsProvider" }
        }
    }
    Component {
        id: addMaker
        TvAddProfileScreen { width: 1920; height: 1080 }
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
    function focusedName() {
        var item = test.Window.window.activeFocusItem
        while (item && item.objectName === "")
            item = item.parent
        return item ? item.objectName : ""
    }
    function open(profiles, caps) {
        TvPagesTestHooks.start(profiles, caps || [])
        var host = createTemporaryObject(whoMaker, test)
        verify(host)
        waitForRendering(host)
        return host
    }
    function shown(host, name) {
        var item = find(host, name)
        return item !== null && item.visible
    }
    function cleanup() {
        TvPagesTestHooks.stop()
    }

    function test_noProfiles() {
        var host = open([])
        verify(shown(host, "tv-profile-add"))
        tryVerify(function() { return focusedName() === "tv-profile-add-focus" }, 5000)
        verify(!shown(host, "tv-who-several"), "no profiles, no mode switch")
    }

    function test_oneProfile() {
        var host = open([olive])
        verify(shown(host, "tv-profile-u1") && shown(host, "tv-profile-add"))
        verify(!shown(host, "tv-who-several"), "one profile, no couch mode")
        tryVerify(function() { return focusedName() === "tv-profile-u1-focus" }, 5000,
                  "the first tile has the focus")
        find(host, "tv-profile-u1").selected()
        tryCompare(TvPagesTestHooks, "location", "/tv/home", 5000)
        compare(TvPagesTestHooks.signedInAs(), "olive")
    }

    function test_couchPicksAndStart() {
        var host = open([olive, ada, sam])
        verify(shown(host, "tv-who-several"))
        find(host, "tv-who-several").selected()
        verify(!shown(host, "tv-profile-add"), "couch mode has no add tile")
        verify(!shown(host, "tv-who-start"), "nothing picked yet")
        find(host, "tv-profile-u2").selected()
        tryVerify(function() { return find(host, "tv-profile-u2").picked === true })
        find(host, "tv-profile-u3").selected()
        tryVerify(function() { return find(host, "tv-profile-u3").picked === true })

        // Taking a pick back asks no PIN, even with one set.
        TvPagesTestHooks.setPin("u2", "2468")
        tryVerify(function() { return find(host, "tv-profile-u2").locked === true })
        find(host, "tv-profile-u2").selected()
        tryVerify(function() { return find(host, "tv-profile-u2").picked === false })
        verify(!host.dialogs.value, "no PIN pad")
        // Picking it again does.
        find(host, "tv-profile-u2").selected()
        tryVerify(function() { return host.dialogs.value && host.dialogs.value.kind === "pin" })
        compare(host.dialogs.value.title, "Ada's PIN")
        for (var d of "2468")
            host.dialogs.holder.pinDigit(d)
        tryVerify(function() { return find(host, "tv-profile-u2").picked === true })
        compare(host.page.who.picked, ["u3", "u2"], "in picking order")

        find(host, "tv-who-start").selected()
        tryCompare(TvPagesTestHooks, "location", "/tv/home", 5000)
        compare(TvPagesTestHooks.signedInAs(), "sam")
        compare(TvPagesTestHooks.couch(), ["u2"])
    }

    function test_aProfileWithoutItsToken() {
        var host = open([olive, { name: "sam", id: 3, token: false }])
        find(host, "tv-profile-u3").selected()
        tryCompare(find(host, "tv-who-error"), "text",
                   "That person needs to sign in again. Add them below.", 5000)
        verify(find(host, "tv-who-error").visible)
        compare(TvPagesTestHooks.location, "/tv")
        compare(TvPagesTestHooks.signedInAs(), "olive")
    }

    function test_fourInviteButtonsAndFullBadges() {
        TvPagesTestHooks.start([olive, ada], ["tv_invites.v1"])
        for (var i = 0; i < 5; ++i) {
            compare(TvPagesTestHooks.peer("tok-olive", "POST", "/api/dates", {
                title_id: 1 + (i % 2), starts_at: "2030-01-1" + i + "T19:00:00.000Z", guest_ids: [2]
            }), 201)
        }
        var host = createTemporaryObject(whoMaker, test)
        waitForRendering(host)
        tryVerify(function() { return shown(host, "tv-profile-badge-Ada") }, 5000)
        var buttons = host.page.who.inviteButtons
        compare(buttons.length, 4, "at most four buttons")
        compare(buttons[0].label, "Invite for Ada")
        var badge = find(host, "tv-profile-badge-Ada")
        compare(badge.children[0].children[1].text, "5", "the badge counts every invitation")
        verify(!shown(host, "tv-profile-badge-Olive"))
    }

    function test_addSomeoneSignsInOnce() {
        TvPagesTestHooks.start([olive])
        var page = createTemporaryObject(addMaker, test)
        waitForRendering(page)
        var user = find(page, "tv-add-Username")
        var pass = find(page, "tv-add-Password")
        tryVerify(function() { return user.activeFocus }, 5000, "the username has the focus")
        user.text = "ada"
        keyClick(Qt.Key_Return)
        verify(pass.activeFocus, "submitting the username moves to the password")
        pass.text = "ada-pw"
        var signIn = find(page, "tv-add-signin")
        signIn.selected()
        signIn.selected()
        compare(signIn.text, "Signing in…")
        tryCompare(TvPagesTestHooks, "location", "/tv/home", 5000)
        compare(TvPagesTestHooks.requestCount("POST", "/api/auth/login"), 1)
        compare(TvPagesTestHooks.signedInAs(), "ada")
    }

    function test_addSomeoneWordsItsFailure() {
        TvPagesTestHooks.start([olive])
        var page = createTemporaryObject(addMaker, test)
        waitForRendering(page)
        find(page, "tv-add-signin").selected()
        tryCompare(find(page, "tv-add-error"), "text", "Enter a username and password.")
        find(page, "tv-add-Username").text = "olive"
        find(page, "tv-add-Password").text = "olive-pw"
        find(page, "tv-add-signin").selected()
        tryCompare(find(page, "tv-add-error"), "text", "Olive is already on this TV.", 5000)
        compare(find(page, "tv-add-signin").text, "Sign in")
    }
}
