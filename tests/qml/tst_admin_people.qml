import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The admin people page against the test server: what waits for an admin
// comes and goes, the people list and its lines, open invites and the ones
// to approve, links between people and the audit, the live refresh when
// someone asks to join, and the person detail's changes.
TestCase {
    id: tc
    name: "AdminPeople"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    Item { id: stage; anchors.fill: parent }

    Component {
        id: screenComponent
        AdminScreen { width: tc.width; height: tc.height }
    }
    Component {
        id: titleCardComponent
        Item {
            property string said: ""
            width: 700
            height: 400
            AdminSnackHost { onMessage: function(text) { parent.said = text } }
            TitleReactionsCard { objectName: "title-card"; width: 600; titleId: 1 }
        }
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
    function waitFor(root, name) {
        tryVerify(function() { return find(root, name) !== null }, 10000, "no " + name)
        return find(root, name)
    }
    function gone(root, name) {
        tryVerify(function() { return find(root, name) === null }, 10000, name + " stays")
    }
    function count(root, prefix) {
        var n = 0
        var walk = function(item) {
            if (!item || !item.visible)
                return
            if (item.objectName.indexOf(prefix) === 0)
                ++n
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(root)
        return n
    }
    function overlay() { return stage.Overlay.overlay }
    // Clicks an item once the rows and flows around it have placed it (a
    // positioner moves its children only when it is polished), scrolled
    // into view when it sits in a scrolling area.
    function press(item) {
        verify(item, "nothing to press")
        var placed = function() {
            for (var p = item; p; p = p.parent)
                if (isPolishScheduled(p))
                    return false
            return true
        }
        tryVerify(placed, 5000, "laid out")
        for (var f = item.parent; f; f = f.parent) {
            if (f.contentY === undefined || f.contentItem === undefined || f.height <= 0)
                continue
            var y = item.mapToItem(f.contentItem, 0, 0).y
            if (y < f.contentY || y + item.height > f.contentY + f.height)
                f.contentY = Math.max(0, Math.min(y - 20, f.contentHeight - f.height))
        }
        tryVerify(function() {
            for (var p = item; p; p = p.parent)
                if (isPolishScheduled(p))
                    return false
            return true
        }, 5000, "laid out")
        mouseClick(item)
    }
    function snack(s, text) {
        tryVerify(function() { var h = find(s, "snack-host"); return h !== null && h.text === text },
                  5000, "the snack bar says " + text + ", not " + (find(s, "snack-host") || {}).text)
    }
    function sent(method, path) {
        return AdminPagesTestHooks.requests(path).filter(function(r) { return r.method === method })
    }
    function waitSent(method, path, n) {
        tryVerify(function() { return sent(method, path).length === n }, 5000,
                  n + " " + method + " " + path)
        return sent(method, path)[n - 1]
    }
    // Whether nothing more was sent: the server has answered a read sent
    // after the action, so a write sent by it would have arrived first.
    function settle() {
        AdminPagesTestHooks.control("GET", "live", null)
        wait(50)
    }
    function confirmWith(title, yes) {
        compare(waitFor(overlay(), "confirm-action-title").text, title)
        var msg = find(overlay(), "confirm-action-message").text
        press(find(overlay(), yes ? "confirm-action" : "confirm-cancel"))
        gone(overlay(), "confirm-action-title")
        return msg
    }

    readonly property var social: ["privacy.v2", "stream.v1", "social.v1"]
    // The page with the admin records given (POST /__test/admin_people),
    // the devices given and, when caps are given, those capabilities.
    function open(records, extra) {
        extra = extra || {}
        var as = extra.as || { token: "tok-olive", user: { id: 1, username: "olive", display_name: "Olive",
                                                           role: "owner" } }
        // The app reads the server's capabilities from the signed-in user.
        if (extra.caps)
            as.user.capabilities = extra.caps
        AdminPagesTestHooks.startAs(as.token, as.user)
        if (records)
            AdminPagesTestHooks.control("POST", "admin_people", records)
        // Devices come as a function: their times are read on the test's clock.
        if (extra.devices)
            AdminPagesTestHooks.control("POST", "admin", { devices: extra.devices() })
        var s = createTemporaryObject(screenComponent, stage, { page: "people" })
        waitFor(s, "people-list")
        return s
    }
    function page(s) { return find(s, "people-page") }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    function test_waiting_cards_come_and_go_without_a_gap() {
        var s = open({ invites: [] })
        var card = waitFor(s, "account-requests")
        compare(find(card, "request-row-title").text, "Rae asked to join")
        compare(find(find(card, "access-request-601"), "request-row-subtitle").text.indexOf("@rae · rae@example.org · "), 0)
        compare(find(find(card, "reset-request-701"), "request-row-title").text, "Sam asked for a password reset")
        var listY = function() { return find(s, "people-list").mapToItem(page(s), 0, 0).y }
        var withCard = listY()

        // Approving offers Member (chosen), Guest and, to the owner, Admin last.
        press(find(card, "approve-access-601"))
        waitFor(overlay(), "confirm-approve")
        compare(count(overlay(), "approve-role-"), 3)
        var member = find(overlay(), "approve-role-member"), guest = find(overlay(), "approve-role-guest"),
            admin = find(overlay(), "approve-role-admin")
        verify(member.mapToItem(null, 0, 0).x < guest.mapToItem(null, 0, 0).x)
        verify(guest.mapToItem(null, 0, 0).x < admin.mapToItem(null, 0, 0).x)
        verify(member.selected)
        press(guest)
        press(find(overlay(), "confirm-approve"))
        compare(waitSent("POST", "/api/admin/access-requests/601/approve", 1).json, { role: "guest" })
        snack(s, "Rae can sign in now")
        gone(s, "access-request-601")
        tryVerify(function() { return count(find(s, "people-list"), "person-seen-") === 5 }, 5000,
                  "Rae joins the list")

        // Dismissing the last request takes the card and its room away.
        press(find(s, "dismiss-reset-701"))
        waitSent("DELETE", "/api/admin/password-resets/701", 1)
        gone(s, "account-requests")
        tryVerify(function() { return listY() < withCard }, 5000, "the list moves up")
        var none = open({ invites: [], access_requests: [], password_resets: [] })
        compare(find(none, "people-list").mapToItem(page(none), 0, 0).y, listY())
    }

    function test_deny_and_reset_from_a_request() {
        var s = open({ invites: [] })
        press(waitFor(s, "deny-access-601"))
        confirmWith("Deny Rae?", false)
        settle()
        compare(sent("POST", "/api/admin/access-requests/601/deny").length, 0, "cancel sends nothing")
        press(find(s, "deny-access-601"))
        compare(confirmWith("Deny Rae?", true), "They won't get an account. They can ask again later.")
        waitSent("POST", "/api/admin/access-requests/601/deny", 1)
        snack(s, "Rae's request was denied")
        gone(s, "access-request-601")

        // Seven characters are refused; eight with spaces go as typed.
        press(find(s, "reset-for-701"))
        waitFor(overlay(), "new-password").text = "seven77"
        press(find(overlay(), "save-new-password"))
        snack(s, "Use at least 8 characters.")
        settle()
        compare(sent("PATCH", "/api/admin/users/3").length, 0)
        press(find(s, "reset-for-701"))
        waitFor(overlay(), "new-password").text = " pass 8 "
        press(find(overlay(), "save-new-password"))
        compare(waitSent("PATCH", "/api/admin/users/3", 1).json, { password: " pass 8 " })
        snack(s, "Sam's password was changed. Let them know.")
        // The app leaves the request to the server, which keeps it.
        verify(find(s, "reset-request-701"))
        press(find(s, "reset-for-701"))
        waitFor(overlay(), "new-password")
        press(find(overlay(), "cancel-new-password"))
        gone(overlay(), "new-password")
        settle()
        compare(sent("PATCH", "/api/admin/users/3").length, 1)
    }

    function test_an_admin_is_offered_member_and_guest_only() {
        var s = open({ invites: [] }, { as: { token: "tok-ada", user: { id: 2, username: "ada",
                                                                         display_name: "Ada", role: "admin" } } })
        press(waitFor(s, "approve-access-601"))
        waitFor(overlay(), "confirm-approve")
        compare(count(overlay(), "approve-role-"), 2)
        compare(find(overlay(), "approve-role-admin"), null)
        press(find(overlay(), "cancel-approve"))
        gone(overlay(), "confirm-approve")
        settle()
        compare(sent("POST", "/api/admin/access-requests/601/approve").length, 0)
    }

    function test_someone_asking_to_join_shows_up_by_itself() {
        var s = open({ invites: [], access_requests: [], password_resets: [] })
        compare(find(s, "account-requests"), null)
        tryVerify(function() { return AdminPagesTestHooks.liveOpen() }, 10000, "live stream open")
        // Sam's app, without admin rights, sends someone's request.
        AdminPagesTestHooks.askToJoinFrom("tok-sam", "Io Lind", "io")
        var card = waitFor(s, "account-requests")
        compare(find(card, "request-row-title").text, "Io Lind asked to join")
    }

    function test_people_lines_and_pending_invites() {
        var s = open({ invites: [
            { id: 1, code: "BARE-1", role: "member", status: "pending" },
            { id: 2, code: "FULL-2", role: "guest", status: "pending", display_name: "Nell",
              created_by_id: 3, expires_at: "2030-03-15T12:00:00.000Z" },
            { id: 3, code: "WAIT-3", role: "member", status: "pending", awaiting_approval: true },
            { id: 4, code: "USED-4", role: "member", status: "used" },
            { id: 5, code: "OLD-5", role: "member", status: "pending", expires_at: "2001-01-01T00:00:00.000Z" },
        ] }, { devices: function() { return [{ id: 8, user_id: 3, name: "Tab", last_seen: AdminPagesTestHooks.ago(7200) },
                                               { id: 9, user_id: 3, name: "Old", revoked: true }] } })
        tryCompare(find(s, "person-seen-3"), "text", "Seen " + AdminKit.ago(AdminPagesTestHooks.ago(7200)) + " · 1 device")
        compare(find(s, "person-seen-4").text, "Seen never · 0 devices")
        var card = waitFor(s, "pending-invites")
        compare(count(card, "invite-"), 2 * 3, "two rows, each with its two lines")
        compare(find(find(card, "invite-1"), "invite-code-line").text, "BARE-1")
        compare(find(find(card, "invite-1"), "invite-terms-line").text, "Member · expires never")
        compare(find(find(card, "invite-2"), "invite-code-line").text, "FULL-2 · for Nell")
        compare(find(find(card, "invite-2"), "invite-terms-line").text,
                "Guest · expires " + new Date("2030-03-15T12:00:00.000Z").toLocaleDateString(Qt.locale(), "MMM d")
                + " · by Sam")

        press(find(card, "revoke-invite-1"))
        compare(confirmWith("Revoke this invite?", true), "The code BARE-1 will stop working.")
        waitSent("DELETE", "/api/admin/invites/1", 1)
        gone(s, "invite-1")
        press(find(s, "revoke-invite-2"))
        confirmWith("Revoke this invite?", true)
        gone(s, "pending-invites")
    }

    function test_invites_to_approve() {
        var s = open({ invites: [
            { id: 7, code: "A", role: "member", status: "pending", awaiting_approval: true,
              display_name: "Theo", created_by_id: 3 },
            { id: 8, code: "B", role: "member", status: "pending", awaiting_approval: true },
            { id: 9, code: "C", role: "member", status: "pending", awaiting_approval: true },
            { id: 10, code: "D", role: "member", status: "used", awaiting_approval: true },
        ] })
        var card = waitFor(s, "invite-approvals")
        compare(count(card, "approve-row-"), 3)
        compare(find(find(card, "approve-row-7"), "approve-line").text, "Sam wants to invite Theo")
        compare(find(find(card, "approve-row-8"), "approve-line").text, "Someone wants to invite someone")
        compare(find(find(card, "approve-row-8"), "initialsText").text, "?")

        // Cancelling sends nothing; approving unticked sends false.
        press(find(card, "approve-invite-7"))
        compare(waitFor(overlay(), "approve-invite-question").text,
                "Sam can share it once it's approved. The new person is connected with Sam only.")
        press(find(overlay(), "approve-cancel"))
        gone(overlay(), "approve-invite-question")
        settle()
        compare(sent("POST", "/api/admin/invites/7/approve").length, 0)
        press(find(card, "approve-invite-7"))
        press(waitFor(overlay(), "approve-confirm"))
        compare(waitSent("POST", "/api/admin/invites/7/approve", 1).json, { connect_me: false })
        snack(s, "Invite approved")
        gone(s, "approve-row-7")

        press(find(s, "approve-invite-8"))
        compare(waitFor(overlay(), "approve-invite-question").text,
                "Whoever made it can share it once it's approved. The new person is connected with Whoever made it only.")
        press(find(overlay(), "approve-connect-me"))
        press(find(overlay(), "approve-confirm"))
        compare(waitSent("POST", "/api/admin/invites/8/approve", 1).json, { connect_me: true })
        gone(s, "approve-row-8")

        // Deny goes at once.
        press(find(s, "deny-invite-9"))
        waitSent("POST", "/api/admin/invites/9/deny", 1)
        snack(s, "Invite denied")
        gone(s, "invite-approvals")
    }

    function test_social_parts_only_with_the_social_features() {
        var entries = []
        for (var i = 1; i <= 25; ++i)
            entries.push({ id: i, action: "connect", actor_id: 1, a: 2, b: 3, at: "2024-01-05T00:00:00.000Z" })
        var s = open({ invites: [], audit: entries })
        settle()
        compare(find(s, "link-people"), null)
        compare(find(s, "audit-card"), null)
        compare(find(s, "person-links-3"), null)
        compare(sent("GET", "/api/admin/connections").length + sent("GET", "/api/admin/audit").length, 0)
        cleanup()

        s = open({ invites: [], audit: entries }, { caps: social })
        verify(waitFor(s, "link-people"))
        compare(count(waitFor(s, "audit-card"), "audit-text"), 10, "the first 10 of 25")
        tryCompare(waitFor(s, "person-links-3"), "text", "2 connections")
        compare(find(s, "person-links-4").text, "0 connections")
    }

    function test_linking_two_people() {
        var s = open({ invites: [] }, { caps: social })
        var choose = function(side, id) {
            var box = find(overlay(), side)
            box.popup.open()
            press(waitFor(overlay(), "link-option-" + id))
            tryCompare(box.popup, "visible", false)
        }
        press(waitFor(s, "link-people"))
        waitFor(overlay(), "link-a")
        compare(find(overlay(), "link-a").currentIndex, -1)
        choose("link-a", 3)
        choose("link-b", 3)
        verify(!find(overlay(), "link-connect-now").enabled)
        verify(!find(overlay(), "link-introduce").active)
        choose("link-b", 4)
        press(find(overlay(), "link-introduce"))
        var body = waitSent("POST", "/api/admin/connections", 1).json
        compare(body, { a: 3, b: 4, mode: "introduce", override: false })
        snack(s, "Introduced. They connect once both say yes.")
        gone(overlay(), "link-a")

        // An id the user list lacks is "them"; the confirmation comes first.
        page(s).showLinkPeople(99)
        waitFor(overlay(), "link-a")
        choose("link-b", 2)
        press(find(overlay(), "link-connect-now"))
        confirmWith("Connect them and Ada now?", false)
        settle()
        compare(sent("POST", "/api/admin/connections").length, 1, "cancel sends nothing")
        verify(find(overlay(), "link-a"))
        press(find(overlay(), "link-connect-now"))
        confirmWith("Connect them and Ada now?", true)
        compare(waitSent("POST", "/api/admin/connections", 2).json.override, true)
        // The server turns the unknown id away; the dialog stays with its choices.
        tryVerify(function() { return find(overlay(), "link-error") !== null })
        compare(find(overlay(), "link-error").text, "Pick two different people.")
        compare(find(overlay(), "link-b").displayText, "Ada")
        verify(find(overlay(), "link-connect-now").enabled)
    }

    function openPerson(s, id) {
        press(waitFor(s, "person-" + id))
        waitFor(overlay(), "person-detail-name")
        return overlay()
    }

    function test_person_detail_changes() {
        var s = open({ invites: [] }, { caps: social, devices: function() { return [
            { id: 8, user_id: 3, name: "Tab", platform: "android", last_seen: AdminPagesTestHooks.ago(60) },
            { id: 9, user_id: 3, name: "Old phone", revoked: true }] } })
        var sheet = openPerson(s, 3)
        verify(find(sheet, "set-role-member").selected)
        press(find(sheet, "set-role-guest"))
        compare(waitSent("PATCH", "/api/admin/users/3", 1).json, { role: "guest" })
        snack(s, "Sam is now Guest")
        // A guest has no request toggles and no invite policy.
        gone(sheet, "can-request")
        compare(find(sheet, "invite-policy-ask"), null)
        press(find(sheet, "set-role-member"))
        waitSent("PATCH", "/api/admin/users/3", 2)

        // The two fields keep what was typed; blank clears.
        waitFor(sheet, "label-field").text = "  Popcorn chief  "
        press(find(sheet, "label-field-save"))
        compare(waitSent("PATCH", "/api/admin/users/3", 3).json, { label: "Popcorn chief" })
        snack(s, "Label saved")
        find(sheet, "city-field").text = "   "
        press(find(sheet, "city-field-save"))
        compare(Qt.atob(waitSent("PATCH", "/api/admin/users/3", 4).body_b64), '{"city":null}')
        snack(s, "City saved")
        compare(find(sheet, "label-field").text, "  Popcorn chief  ")

        verify(find(sheet, "can-request").checked)
        verify(!find(sheet, "auto-approve").checked)
        press(find(sheet, "auto-approve"))
        compare(JSON.stringify(waitSent("PATCH", "/api/admin/users/3", 5).json),
                JSON.stringify({ request_settings: { auto_approve: true } }))
        tryCompare(find(sheet, "auto-approve"), "checked", true)

        press(find(sheet, "invite-policy-ask"))
        compare(waitSent("PATCH", "/api/admin/users/3", 6).json, { invite_policy: "ask" })
        snack(s, "Saved")
        tryCompare(find(sheet, "invite-policy-ask"), "selected", true)
        press(find(sheet, "invite-policy-default"))
        compare(Qt.atob(waitSent("PATCH", "/api/admin/users/3", 7).body_b64), '{"invite_policy":null}')

        // Devices: sign out after asking, delete a removed one at once.
        compare(find(sheet, "device-line-8").text.indexOf("Tab · android · seen "), 0)
        press(find(sheet, "sign-out-device-8"))
        confirmWith("Sign out Tab?", true)
        waitSent("DELETE", "/api/admin/devices/8", 1)
        snack(s, "Tab was signed out")
        waitFor(sheet, "purge-device-8")
        verify(waitFor(sheet, "no-devices-signed-in"))
        press(find(sheet, "purge-device-9"))
        compare(waitSent("DELETE", "/api/admin/devices/9", 1).query, "purge=1")
        snack(s, "Old phone was deleted")
        gone(sheet, "purge-device-9")

        // A connection goes after asking.
        press(waitFor(sheet, "admin-remove-2"))
        compare(confirmWith("Remove Sam and Ada's connection?", true),
                "They'll stop seeing each other. Neither is told who removed it.")
        waitSent("DELETE", "/api/admin/connections/3/2", 1)
        snack(s, "Connection removed")
        gone(sheet, "admin-connection-2")
        verify(find(sheet, "admin-connection-1"))
    }

    function test_a_section_without_connections_and_its_link_button() {
        var s = open({ invites: [] }, { caps: social })
        // Gus knows nobody yet but has a request waiting.
        AdminPagesTestHooks.control("POST", "social", { seed: { connections: [{ a: 1, b: 2 }],
                                                                requests: [{ from: 3, to: 4 }] } })
        var sheet = openPerson(s, 4)
        verify(waitFor(sheet, "connections-nobody"))
        compare(waitFor(sheet, "connection-request-501").text, "Sam asked gus to connect")
        press(waitFor(sheet, "admin-link-with"))
        compare(waitFor(overlay(), "link-a").displayText, "gus", "the first choice is the person")
        compare(find(overlay(), "link-b").currentIndex, -1)
    }

    function test_reactions_clear_for_a_person_and_for_a_title() {
        var s = open({ invites: [], reactions: [
            { user_id: 3, title_id: 1, emoji: "😂" }, { user_id: 3, title_id: 2, emoji: "😱" },
            { user_id: 2, title_id: 1, emoji: "👏" }] })
        var cache = AdminPagesTestHooks.reactionsCacheDir()
        ShareTestHooks.writeFile(cache + "/1_all.json", "[]")
        ShareTestHooks.writeFile(cache + "/2_all.json", "[]")

        var sheet = openPerson(s, 3)
        tryCompare(find(sheet, "person-reactions-text"), "text", "2 reactions")
        press(find(sheet, "admin-clear-person-reactions"))
        compare(confirmWith("Clear Sam's reactions?", true),
                "2 reactions will be deleted for everyone. This can't be undone.")
        compare(waitSent("DELETE", "/api/admin/reactions", 1).query, "user_id=3")
        snack(s, "Cleared 2 reactions.")
        compare(ShareTestHooks.file(cache + "/1_all.json").size, -1, "every title's cache goes")
        compare(ShareTestHooks.file(cache + "/2_all.json").size, -1)
        tryCompare(find(sheet, "person-reactions-text"), "text", "No reactions.")
        compare(find(sheet, "admin-clear-person-reactions"), null)
        press(find(sheet, "person-detail-close"))
        gone(overlay(), "person-detail-name")

        // The title card: one row per person; a row sends both ids and
        // drops that title's cache only; no "deleted" reads as 0.
        ShareTestHooks.writeFile(cache + "/1_all.json", "[]")
        ShareTestHooks.writeFile(cache + "/2_all.json", "[]")
        AdminPagesTestHooks.control("POST", "admin_people", { clear_answer: "bare" })
        var holder = createTemporaryObject(titleCardComponent, stage)
        var card = waitFor(holder, "title-reactions")
        compare(find(card, "title-reactions-count").text, "1 reaction")
        press(find(card, "admin-clear-reactions-2"))
        compare(confirmWith("Clear Ada's reactions here?", true),
                "1 reaction will be deleted for everyone. This can't be undone.")
        compare(waitSent("DELETE", "/api/admin/reactions", 2).query, "title_id=1&user_id=2")
        tryCompare(holder, "said", "Cleared 0 reactions.")
        compare(ShareTestHooks.file(cache + "/1_all.json").size, -1)
        compare(ShareTestHooks.file(cache + "/2_all.json").size, 2, "another title's cache stays")
        gone(holder, "title-reactions")
    }

    function test_make_owner_takes_the_owner_controls_away_at_once() {
        var s = open({ invites: [] })
        var sheet = openPerson(s, 3)
        verify(find(sheet, "set-role-admin"))
        press(find(sheet, "make-owner"))
        compare(confirmWith("Make Sam the owner?", true), "You'll become an admin. Only the new owner can undo this.")
        waitSent("POST", "/api/admin/users/3/make-owner", 1)
        snack(s, "Sam is now the owner")
        tryCompare(waitFor(sheet, "person-role-note"), "text", "Only the owner can change the owner.")
        compare(find(sheet, "make-owner"), null)
        compare(find(sheet, "delete-person"), null)
        compare(find(sheet, "person-role-chips"), null)
        compare(find(sheet, "label-field"), null)
    }

    function test_invite_dialog() {
        var s = open({ invites: [] })
        press(waitFor(s, "invite-someone"))
        waitFor(overlay(), "invite-name")
        var roles = ["member", "guest", "admin"]
        for (var i = 1; i < roles.length; ++i)
            verify(find(overlay(), "invite-role-" + roles[i - 1]).mapToItem(null, 0, 0).x
                   < find(overlay(), "invite-role-" + roles[i]).mapToItem(null, 0, 0).x)
        press(find(overlay(), "invite-role-guest"))
        compare(find(overlay(), "invite-role-explained").text, "Guests can watch and download, nothing else.")
        press(find(overlay(), "invite-role-member"))

        // While the server holds the answer the button waits; Cancel still closes.
        AdminPagesTestHooks.next({ path: "/api/admin/invites", method: "POST", gate: "made" })
        find(overlay(), "invite-name").text = "   "
        press(find(overlay(), "create-invite"))
        tryCompare(find(overlay(), "create-invite"), "label", "Creating…")
        press(find(overlay(), "create-invite"))
        // Spaces only send no name; the box left off sends no share_host.
        compare(Qt.atob(waitSent("POST", "/api/admin/invites", 1).body_b64), '{"role":"member"}')
        press(find(overlay(), "invite-cancel"))
        gone(overlay(), "invite-name")
        AdminPagesTestHooks.control("POST", "gate", { gate: "made" })
        settle()
        compare(sent("POST", "/api/admin/invites").length, 1, "a busy button sends nothing more")

        // An answer without a link: no QR code, the code copied and carried
        // by the picture's QR code; no expiry, nothing after "works once".
        ShareTestHooks.clearClipboard()
        AdminPagesTestHooks.next({ path: "/api/admin/invites", method: "POST", status: 201,
                                   body: { id: 77, code: "K7Q4MZ", role: "member", status: "pending" } })
        press(waitFor(s, "invite-someone"))
        press(waitFor(overlay(), "create-invite"))
        compare(waitFor(overlay(), "invite-code").text, "K7Q4MZ")
        compare(find(overlay(), "invite-qr"), null)
        compare(find(overlay(), "invite-terms").text, "Member · works once")
        press(find(overlay(), "copy-invite"))
        snack(s, "Invite link copied")
        compare(ShareTestHooks.clipboard().text, "K7Q4MZ")
        press(find(overlay(), "invite-share-card"))
        var preview = waitFor(overlay(), "share-card-preview")
        compare(waitFor(preview, "invite-card-headline").text, "You're invited", "no inviter named")
        compare(find(preview, "invite-card-line").text, "Movies and shows with your people, in sync.")
        var got = null
        ShareTestHooks.inspect(find(preview, "invite-picture")).then(function(r) { got = r })
        tryVerify(function() { return got !== null }, 5000, "the picture was taken")
        compare(got.qr, "K7Q4MZ", "the picture's QR code carries the code")
        press(find(overlay(), "share-card-close"))
        gone(overlay(), "share-card-preview")
        press(find(overlay(), "invite-done"))
        gone(overlay(), "invite-code")
        ShareTestHooks.reset()
    }

    function test_invite_dialog_as_an_admin_and_with_a_link() {
        var s = open({ invites: [] }, { as: { token: "tok-ada", user: { id: 2, username: "ada",
                                                                         display_name: "Ada Lovelace", role: "admin" } } })
        press(waitFor(s, "invite-someone"))
        waitFor(overlay(), "invite-name").text = "  Nell "
        compare(count(overlay(), "invite-role-"), 2 + 1, "Member, Guest and the role's line")
        compare(find(overlay(), "invite-role-admin"), null)
        press(find(overlay(), "invite-share-host"))
        press(find(overlay(), "create-invite"))
        compare(Qt.atob(waitSent("POST", "/api/admin/invites", 1).body_b64),
                '{"role":"member","display_name":"Nell","share_host":true}')
        verify(waitFor(overlay(), "invite-qr"))
        compare(find(overlay(), "invite-terms").text.indexOf("Member · works once · until "), 0)
        // The new invite is listed once the dialog has read the invites again.
        tryVerify(function() { return find(s, "pending-invites") !== null })
        press(find(overlay(), "invite-done"))
        gone(overlay(), "invite-code")
    }
}
