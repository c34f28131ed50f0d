import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The people page against the test server with the demo's people: which
// sections show, the connection menu with its confirmation, the add field,
// invitations under each policy, a peer accepting a request, and the people
// toast on the virtual clock.
Item {
    id: page
    width: 1440
    height: 900

    Item { id: stage; anchors.fill: parent }
    Component {
        id: screenComponent
        PeopleScreen { anchors.fill: parent }
    }
    Component {
        id: toastComponent
        PeopleToast { router: fakeRouter }
    }
    QtObject {
        id: fakeRouter
        property var went: []
        function go(l) { went = went.concat([l]) }
    }

    readonly property var social: ["social.v1", "groups.v1", "relationships.v1"]

    TestCase {
        name: "PeoplePage"
        when: windowShown

        function cleanup() {
            for (var i = stage.children.length - 1; i >= 0; --i)
                stage.children[i].destroy()
            wait(0)
            PeopleTestHooks.stop()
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
            var inKids = false
            for (var k = 0; k < kids.length; ++k)
                inKids = inKids || kids[k] === item.contentItem
            if (item.contentItem && !inKids) {
                var c = find(item.contentItem, name)
                if (c)
                    return c
            }
            return null
        }
        // Dialogs and menus float in the window's overlay.
        function floating(name) { return find(page.Overlay.overlay, name) }
        function open(caps, demo) {
            PeopleTestHooks.start(caps === undefined ? page.social : caps, demo === undefined ? true : demo)
            var s = createTemporaryObject(screenComponent, stage)
            tryVerify(function() { return find(s, "people-loading") && !find(s, "people-loading").visible },
                      15000, "the connections load")
            return s
        }
        // The demo page with its requests and invitations loaded too: each
        // list has its own watch and arrives on its own, after the connections.
        function openWhole() {
            var s = open()
            tryVerify(function() {
                return s.incoming.length === 2 && s.outgoing.length > 0
                        && PeopleRules.pendingInvites(s.invitesValue).length > 0
            }, 10000, "the requests and invitations load")
            return s
        }
        function shown(s, name) {
            var item = find(s, name)
            return item !== null && item.visible
        }
        function sent(method, path) {
            var all = PeopleTestHooks.requests(path)
            var out = []
            for (var i = 0; i < all.length; ++i)
                if (all[i].method === method)
                    out.push(all[i])
            return out
        }
        // Presses a control as a click would, wherever the page is scrolled.
        function clickButton(item) {
            verify(item, "the control is there")
            verify(item.visible, "the control is shown")
            if (typeof item.action === "function")
                item.action()
            else if (item.active !== undefined)
                fail("the control is disabled")
            else if (!item.enabled)
                fail("the control is disabled")
            else
                item.clicked()
        }

        function test_sections_data() {
            return [
                {tag: "demo world", caps: page.social, demo: true, setup: "",
                 waiting: true, sent: true, invites: true, blocked: true, none: false},
                {tag: "no social.v1", caps: [], demo: true, setup: "",
                 waiting: false, sent: false, invites: false, blocked: false, none: true},
                {tag: "invite policy off", caps: page.social, demo: true, setup: "off",
                 waiting: true, sent: true, invites: false, blocked: true, none: false},
                {tag: "fixture world: nothing waiting, nobody blocked", caps: page.social, demo: false,
                 setup: "", waiting: false, sent: false, invites: true, blocked: false, none: false},
                {tag: "circle invitations alone", caps: page.social, demo: false, setup: "circle",
                 waiting: true, sent: false, invites: true, blocked: false, none: false},
            ]
        }
        property int circleId: 0
        function test_sections(data) {
            PeopleTestHooks.start(data.caps, data.demo)
            if (data.setup === "off")
                PeopleTestHooks.control("POST", "user", {username: "olive", invite_policy: "off"})
            if (data.setup === "circle") {
                // Sam makes a circle and invites Olive.
                var made = PeopleTestHooks.peer("tok-sam", "POST", "/api/circles", {name: "Film night"})
                compare(made.status, 201)
                circleId = made.body.id
                compare(PeopleTestHooks.peer("tok-sam", "POST", "/api/circles/" + circleId + "/members",
                                             {user_ids: [1]}).status, 200)
            }
            var s = createTemporaryObject(screenComponent, stage)
            tryVerify(function() { return s.connectedState !== "loading" }, 15000)
            tryVerify(function() { return shown(s, "people-waiting") === data.waiting }, 5000, "waiting")
            tryVerify(function() { return shown(s, "people-sent") === data.sent }, 5000, "sent")
            tryVerify(function() { return shown(s, "people-invites") === data.invites }, 5000, "invites")
            tryVerify(function() { return shown(s, "people-blocked") === data.blocked }, 5000, "blocked")
            compare(shown(s, "people-none"), data.none)
            verify(shown(s, "people-add"))
            if (data.setup === "circle") {
                var row = find(s, "circle-invite-" + circleId)
                verify(row && row.visible)
                compare(row.subtitle, "Sam asked you to join")
            }
        }

        function test_demoRowsAndChips() {
            var s = openWhole()
            var ada = find(s, "connection-2")
            compare(ada.subtitle, "@ada")
            compare(find(ada, "label-chip").text, "Friend · bestie")
            verify(find(find(s, "connection-3"), "partner-chip").visible)
            verify(find(find(s, "connection-5"), "muted-chip").visible)
            verify(!find(find(s, "connection-2"), "muted-chip").visible)
            var incoming = s.incoming
            compare(find(s, "request-" + incoming[0].id).subtitle, "@ada · Asked to be partners")
            compare(find(s, "request-accept-" + incoming[0].id).label, "Yes, partners")
            compare(find(s, "request-" + incoming[1].id).subtitle,
                    "@remy · Ada introduced you · They said yes")
            compare(find(s, "sent-" + s.outgoing[0].id).subtitle, "Waiting for them to accept")
            var invite = PeopleRules.pendingInvites(s.invitesValue)[0]
            compare(find(s, "my-invite-" + invite.id).name, "Nina")
            compare(find(s, "my-invite-" + invite.id).subtitle, "Ready to share: MEM-NINA")
            var blocked = find(s, "people-blocked")
            compare(find(blocked, "blocked-toggle").text, "Show")
            verify(!find(s, "blocked-8"), "collapsed at first")
            clickButton(find(blocked, "blocked-toggle"))
            tryVerify(function() { return find(s, "blocked-8") !== null })
            compare(find(s, "blocked-8").subtitle, "@vic")

            // On a phone a request's two answers go under its texts, which
            // keep a readable width; a connection's menu button stays beside.
            var request = find(s, "request-" + incoming[0].id)
            verify(!request.stacked)
            s.anchors.fill = undefined
            s.width = 390
            tryVerify(function() { return request.stacked })
            var subtitle = find(request, "person-subtitle")
            verify(subtitle.width >= 160, "subtitle " + subtitle.width)
            var under = subtitle.mapToItem(request, 0, subtitle.height).y
            verify(find(s, "request-accept-" + incoming[0].id).mapToItem(request, 0, 0).y >= under)
            verify(find(s, "request-decline-" + incoming[0].id).mapToItem(request, 0, 0).y >= under)
            verify(!find(s, "connection-2").stacked)
        }

        function test_menuConfirmCancelAndDisconnect() {
            var s = open()
            clickButton(find(s, "connection-menu-2"))
            tryVerify(function() { return floating("connection-menu-item-disconnect") !== null })
            var items = ["label", "partner", "mute", "introduce", "disconnect", "block"]
            for (var i = 0; i < items.length; ++i)
                verify(floating("connection-menu-item-" + items[i]), items[i])
            floating("connection-menu-item-disconnect").triggered()
            tryVerify(function() { var d = floating("confirm-action"); return d && d.visible })
            compare(floating("confirm-action-title").text, "Disconnect from Ada?")
            clickButton(floating("confirm-cancel"))
            tryVerify(function() { var d = floating("confirm-action"); return !d || !d.visible })
            wait(200)
            compare(sent("DELETE", "/api/connections/2").length, 0, "a cancelled question calls nothing")

            clickButton(find(s, "connection-menu-2"))
            tryVerify(function() { return floating("connection-menu-item-disconnect") !== null })
            floating("connection-menu-item-disconnect").triggered()
            tryVerify(function() { var d = floating("confirm-action"); return d && d.visible })
            clickButton(floating("confirm-action"))
            tryVerify(function() { return sent("DELETE", "/api/connections/2").length === 1 }, 5000)
            tryVerify(function() { return find(s, "connection-2") === null }, 10000, "Ada leaves the list")
        }

        function test_demoConnectionHasNoMenuAndPartnersMenu() {
            var s = open()
            clickButton(find(s, "connection-menu-3"))
            tryVerify(function() { return floating("connection-menu-item-unpartner") !== null })
            verify(!floating("connection-menu-item-label"), "partners have no label entry")
            floating("connection-menu-item-mute").triggered()
            tryVerify(function() { return sent("DELETE", "/api/follows/3").length === 1 }, 5000)
            tryVerify(function() { return find(s, "snack-host").visible })
            compare(find(s, "snack-host").text,
                    "Muted. Sam won't show up in your feed, your list or reactions. They aren't told.")
        }

        function openLabelDialog(s, userId) {
            clickButton(find(s, "connection-menu-" + userId))
            tryVerify(function() { return floating("connection-menu-item-label") !== null })
            floating("connection-menu-item-label").triggered()
            tryVerify(function() { var d = floating("label-save"); return d && d.visible })
        }
        function test_relationshipLabels() {
            var s = open()
            // Juno has no label: no kind, no Clear, Save off until a kind is chosen.
            openLabelDialog(s, 5)
            verify(!floating("label-clear").visible)
            verify(!floating("label-save").active)
            floating("label-word").text = "abcdefghijklmnopqrstuvwxyz1234"
            compare(floating("label-word").text.length, 24, "cut at 24 characters")
            compare(floating("label-word-counter").text, "24/24")
            floating("label-word").text = "  "
            clickButton(floating("label-kind-friend"))
            verify(floating("label-save").active)
            clickButton(floating("label-save"))
            tryVerify(function() { return sent("PUT", "/api/connections/5/label").length === 1 }, 5000)
            var body = sent("PUT", "/api/connections/5/label")[0].json
            compare(body.kind, "friend")
            verify(body.word === undefined || body.word === null, "a blank word is no word")
            tryVerify(function() {
                var chip = find(find(s, "connection-5"), "label-chip")
                return chip !== null && chip.visible && chip.text === "Friend"
            }, 10000)

            // Ada's label is cleared.
            openLabelDialog(s, 2)
            compare(floating("label-word").text, "bestie")
            verify(floating("label-clear").visible)
            clickButton(floating("label-clear"))
            tryVerify(function() { return sent("DELETE", "/api/connections/2/label").length === 1 }, 5000)
            tryVerify(function() { return !find(find(s, "connection-2"), "label-chip").visible }, 10000)
        }

        function test_labelFailureStaysInTheDialog() {
            var s = open()
            PeopleTestHooks.failNext("PUT", "/api/connections/2/label", 400, "Pick how you know them.")
            openLabelDialog(s, 2)
            floating("label-word").text = "Mom"
            clickButton(floating("label-kind-family"))
            clickButton(floating("label-save"))
            tryVerify(function() { return floating("label-error").visible }, 5000)
            compare(floating("label-error").text, "Pick how you know them.")
            compare(floating("label-word").text, "Mom", "the input stays")
            verify(floating("label-save").active, "a failed save can be tried again")
        }

        function test_addField() {
            var s = open()
            var field = find(s, "people-add-field")
            field.text = " @a b c "
            compare(field.text, "@abc", "pasted text loses its spaces")
            field.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(field.text, "@abc", "a typed space is dropped")
            field.text = "@"
            keyClick(Qt.Key_Return)
            wait(200)
            compare(sent("POST", "/api/connections/requests").length, 0, "a lone @ sends nothing")
            // Bea already has Olive's request: the server says so in a 409.
            field.text = "@bea"
            keyClick(Qt.Key_Return)
            tryVerify(function() { return sent("POST", "/api/connections/requests").length === 1 })
            compare(sent("POST", "/api/connections/requests")[0].json.username, "bea")
            var reply = find(s, "people-add-reply")
            tryVerify(function() { return reply.visible })
            compare(reply.text, "You already asked Bea Holm.")
            verify(Qt.colorEqual(reply.color, "#FFFF6B6B"), "in red")
            compare(field.text, "@bea", "a failed name stays")
            field.text = "juno"
            clickButton(find(s, "people-add-send"))
            tryVerify(function() { return reply.text === "You're already connected with Juno Park." })
        }

        function test_invites_data() {
            return [
                {tag: "ask", policy: "ask", awaiting: true},
                {tag: "open", policy: "open", awaiting: false},
            ]
        }
        function test_invites(data) {
            PeopleTestHooks.start(page.social, true)
            PeopleTestHooks.control("POST", "user", {username: "olive", invite_policy: data.policy})
            var s = createTemporaryObject(screenComponent, stage)
            tryVerify(function() { return shown(s, "people-invites") }, 15000)
            clickButton(find(s, "people-invite"))
            tryVerify(function() { var d = floating("member-invite-create"); return d && d.visible })
            floating("member-invite-name").text = "Tess"
            clickButton(floating("member-invite-create"))
            tryVerify(function() { return floating("member-invite-title").text === "Invite made" }, 5000)
            compare(floating("member-invite-awaiting").visible, data.awaiting)
            compare(floating("member-invite-copy").visible, !data.awaiting)
            compare(floating("member-invite-code").visible, !data.awaiting)
            verify(floating("member-invite-done").visible)
            if (!data.awaiting) {
                var code = floating("member-invite-code").text
                clickButton(floating("member-invite-copy"))
                compare(PeopleTestHooks.clipboard(), "ombla://invite/" + code)
            }
            // The new invitation is listed while the dialog is still open.
            tryVerify(function() { return PeopleRules.pendingInvites(s.invitesValue).length === 2 }, 5000)
            var done = floating("member-invite-done")
            clickButton(done)
            tryVerify(function() { return !done.visible })
        }

        function test_peerAcceptsTheSentRequest() {
            var s = openWhole()
            var bea = s.outgoing[0]
            verify(find(s, "sent-" + bea.id))
            // Bea, on her own computer, says yes.
            compare(PeopleTestHooks.peer("tok-bea", "POST",
                                         "/api/connections/requests/" + bea.id + "/accept", {}).status, 200)
            PeopleTestHooks.bump()
            tryVerify(function() { return find(s, "connection-7") !== null }, 10000, "Bea is connected")
            // The sent list refreshes on its own, after the connections.
            tryVerify(function() { return !find(s, "people-sent").visible }, 10000, "nothing sent is left")
        }

        function test_connectionsFailThenTryAgain() {
            PeopleTestHooks.start(page.social, true)
            PeopleTestHooks.failNext("GET", "/api/connections", 500, "")
            var s = createTemporaryObject(screenComponent, stage)
            tryVerify(function() { return shown(s, "people-failed") }, 15000)
            clickButton(find(s, "people-try-again"))
            tryVerify(function() { return find(s, "connection-2") !== null }, 10000)
        }

        function test_toastClearsAfterTenSeconds() {
            PeopleTestHooks.start(page.social, true)
            var t = createTemporaryObject(toastComponent, stage)
            verify(!t.shown)
            PeopleTestHooks.notice("Remy wants to connect")
            tryVerify(function() { return t.shown })
            compare(find(t, "people-toast-text").text, "Remy wants to connect")
            PeopleTestHooks.advance(9000)
            verify(t.shown)
            PeopleTestHooks.notice("Bea wants to connect")
            tryVerify(function() { return find(t, "people-toast-text").text === "Bea wants to connect" })
            PeopleTestHooks.advance(9000)
            verify(t.shown, "the newer notice started the 10 s again")
            PeopleTestHooks.advance(1000)
            tryVerify(function() { return !t.shown })
            PeopleTestHooks.notice("Ada wants to connect")
            tryVerify(function() { return find(t, "people-toast-see").visible })
            clickButton(find(t, "people-toast-see"))
            tryVerify(function() { return !t.shown })
            compare(fakeRouter.went, ["/people"])
        }
    }
}
