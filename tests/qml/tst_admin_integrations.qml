import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The Integrations page against the test server: what each card sends
// (as the server recorded it) and says, the edits a card keeps across
// re-reads, the request profiles, the webhook, and the owner's mail form.
TestCase {
    id: tc
    name: "AdminIntegrations"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    Item { id: stage; anchors.fill: parent }

    Component {
        id: screenComponent
        AdminScreen { width: tc.width; height: tc.height }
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
    function overlay() { return stage.Overlay.overlay }
    // A JSON text with sorted keys; a null reads as "null".
    function canon(v) {
        if (v === undefined || v === null)
            return "null"
        if (Array.isArray(v))
            return "[" + v.map(canon).join(",") + "]"
        if (typeof v === "object")
            return "{" + Object.keys(v).sort().map(function(k) { return JSON.stringify(k) + ":" + canon(v[k]) }).join(",") + "}"
        return JSON.stringify(v)
    }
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
        tryVerify(placed, 5000, "laid out")
        mouseClick(item)
    }
    function waitFor(root, name) {
        tryVerify(function() { return find(root, name) !== null }, 10000, "no " + name)
        return find(root, name)
    }
    // A save is followed by a read of the settings, after which the page
    // makes its rows anew: a row found before that read is an emptied
    // object by the time the wait looks at it, so each try looks it up.
    function tryProp(root, name, prop, value) {
        tryVerify(function() { var f = find(root, name); return f !== null && f[prop] === value },
                  10000, name + "." + prop + " is " + value + ", not " + (find(root, name) || {})[prop])
    }
    function gone(root, name) {
        tryVerify(function() { return find(root, name) === null }, 5000, name + " is still there")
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
                  n + " " + method + " " + path + ", not " + sent(method, path).length)
        return sent(method, path)[n - 1]
    }
    function settle() {
        AdminPagesTestHooks.control("GET", "live", null)
        wait(50)
    }
    function confirmWith(title) {
        compare(waitFor(overlay(), "confirm-action-title").text, title)
        press(find(overlay(), "confirm-action"))
        gone(overlay(), "confirm-action-title")
    }
    function type(s, key, text) {
        var f = waitFor(s, key)
        f.text = text
    }

    readonly property var radarrSaved: ({ enabled: true, base_url: "http://10.0.0.2:7878", api_key: "stored-key",
                                          web_url: null, path_mappings: [],
                                          status: { ok: true, version: "5.2.6" } })

    function open(user, records) {
        AdminPagesTestHooks.start(user || "olive", [])
        if (records)
            AdminPagesTestHooks.control("POST", "integrations", records)
        var r = { canPop: function() { return true }, pop: function() {}, go: function(l) {}, replace: function(l) {} }
        var s = createTemporaryObject(screenComponent, stage, { router: r, page: "integrations" })
        waitFor(s, "arr-card-sonarr")
        return s
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    function test_a_card_without_a_connection() {
        var s = open()
        compare(find(s, "arr-status-radarr").text, "Not connected")
        compare(find(s, "arr-url-radarr").text, "")
        compare(find(s, "arr-key-radarr").placeholderText, "")
        verify(find(s, "arr-enabled-radarr").checked)
        compare(find(s, "map-arr-radarr-0"), null)
        compare(find(s, "arr-remove-radarr"), null)
    }

    // Save and test, each as the body the server got and the line shown.
    function test_save_and_test_data() {
        return [
            { tag: "no address", url: " ", key: "", action: "save",
              result: "Enter the address the server uses to reach it." },
            { tag: "no key without one saved", url: "http://10.0.0.2:7878", key: " ", action: "save",
              result: "Enter its API key (Settings → General in Radarr)." },
            { tag: "a full save", url: " http://10.0.0.2:7878 ", key: " k3y ", web: "  ",
              maps: [[" /movies ", " /media/movies "], ["/half", ""]], action: "save",
              body: { base_url: "http://10.0.0.2:7878", api_key: "k3y", enabled: true, web_url: null,
                      path_mappings: [{ arr_path: "/movies", server_path: "/media/movies" }] },
              snack: "Radarr saved.", status: "Connected · v5.2.6" },
            { tag: "no key when one is saved", saved: true, url: "http://10.0.0.2:7878", key: "",
              web: "https://r.home", action: "save",
              body: { base_url: "http://10.0.0.2:7878", enabled: true, web_url: "https://r.home", path_mappings: [] },
              snack: "Radarr saved." },
            { tag: "test with a version", url: "http://10.0.0.2:7878", key: "k", action: "test",
              body: { base_url: "http://10.0.0.2:7878", api_key: "k" }, result: "Connected to Radarr 5.2.6", ok: true },
            { tag: "test without a version", url: "http://noversion:7878", key: "", saved: true, action: "test",
              body: { base_url: "http://noversion:7878" }, result: "Connected to Radarr", ok: true },
            { tag: "test refused", url: "http://10.0.0.2:7878", key: "bad", action: "test",
              body: { base_url: "http://10.0.0.2:7878", api_key: "bad" }, result: "Couldn't connect: Unauthorized" },
            { tag: "test without an error", url: "http://noerror:7878", key: "k", action: "test",
              body: { base_url: "http://noerror:7878", api_key: "k" }, result: "Couldn't connect: unknown error" },
        ]
    }
    function test_save_and_test(data) {
        var s = open("olive", data.saved ? { arr: { radarr: radarrSaved } } : null)
        if (data.saved)
            tryProp(s, "arr-url-radarr", "text", "http://10.0.0.2:7878")
        type(s, "arr-url-radarr", data.url)
        type(s, "arr-key-radarr", data.key)
        if (data.web !== undefined)
            type(s, "arr-web-radarr", data.web)
        var maps = data.maps || []
        for (var i = 0; i < maps.length; ++i) {
            press(find(s, "add-mapping-radarr"))
            type(s, "map-arr-radarr-" + i, maps[i][0])
            type(s, "map-server-radarr-" + i, maps[i][1])
            find(s, "map-arr-radarr-" + i).textEdited()
            find(s, "map-server-radarr-" + i).textEdited()
        }
        var path = data.action === "save" ? "/api/admin/integrations/radarr" : "/api/admin/integrations/radarr/test"
        var method = data.action === "save" ? "PUT" : "POST"
        press(find(s, data.action === "save" ? "arr-save-radarr" : "arr-test-btn-radarr"))
        if (data.body) {
            compare(canon(waitSent(method, path, 1).json), canon(data.body))
        } else {
            settle()
            compare(sent(method, path).length, 0, "nothing is sent")
        }
        if (data.result !== undefined) {
            tryProp(s, "arr-test-radarr", "text", data.result)
            compare(String(find(s, "arr-test-radarr").color), data.ok ? "#6ff0d2" : "#ffb86b")
        }
        if (data.snack)
            snack(s, data.snack)
        if (data.status)
            tryProp(s, "arr-status-radarr", "text", data.status)
        // A test reads nothing again: the title row keeps the saved status.
        if (data.action === "test")
            compare(sent("GET", "/api/admin/integrations").length, 1)
    }

    function test_edits_stay_while_the_saved_address_stays() {
        var s = open("olive", { arr: { radarr: radarrSaved } })
        tryProp(s, "arr-status-radarr", "text", "Connected · v5.2.6")
        compare(find(s, "arr-key-radarr").placeholderText, "saved ✓ (leave empty to keep)")
        compare(find(s, "arr-key-radarr").text, "", "a saved key is never shown")
        type(s, "arr-key-radarr", "new-key")
        press(find(s, "arr-test-btn-radarr"))
        tryProp(s, "arr-test-radarr", "text", "Connected to Radarr 5.2.6")
        press(find(s, "arr-save-radarr"))
        waitSent("PUT", "/api/admin/integrations/radarr", 1)
        tryVerify(function() { return sent("GET", "/api/admin/integrations").length === 2 }, 5000, "read again")
        settle()
        compare(find(s, "arr-key-radarr").text, "new-key", "the card kept its edits")
        compare(find(s, "arr-test-radarr").text, "Connected to Radarr 5.2.6", "a save keeps the result line")

        // Disconnect: the key changes, so the card starts afresh.
        press(find(s, "arr-remove-radarr"))
        confirmWith("Disconnect Radarr?")
        waitSent("DELETE", "/api/admin/integrations/radarr", 1)
        tryProp(s, "arr-status-radarr", "text", "Not connected")
        tryProp(s, "arr-url-radarr", "text", "")
        compare(find(s, "arr-key-radarr").text, "")
        compare(find(s, "arr-test-radarr"), null)
        compare(find(s, "arr-remove-radarr"), null)
    }

    function test_profiles() {
        var s = open("olive", { arr: { radarr: radarrSaved } })
        var row = waitFor(s, "profile-title-51")
        compare(row.text, "HD  · default")
        compare(find(s, "profile-subtitle-51").text, "Radarr · /movies · searches right away")

        // New: Movies to Shows clears the chosen quality; Sonarr is not connected, so typed fields.
        press(waitFor(s, "add-profile"))
        compare(waitFor(overlay(), "admin-dialog-heading").text, "New profile")
        find(overlay(), "profile-name").text = "  Kids  "
        waitFor(overlay(), "profile-quality")
        press(find(overlay(), "profile-service-sonarr"))
        waitFor(overlay(), "profile-quality-id")
        waitFor(overlay(), "profile-monitor")
        press(find(overlay(), "profile-save"))
        var created = waitSent("POST", "/api/admin/request-profiles", 1)
        compare(canon(created.json), canon({ name: "Kids", service: "sonarr", quality_profile_id: 0,
                                              root_folder_path: "", search_on_add: true, is_default: false,
                                              monitor: "all" }))
        tryVerify(function() { return countProfiles(s) === 2 }, 5000, "the list is read again")

        // Edit: no service choice and no service sent; a blank name keeps the editor open.
        press(find(s, "edit-profile-51"))
        waitFor(overlay(), "profile-name")
        compare(find(overlay(), "profile-service-radarr"), null)
        find(overlay(), "profile-name").text = "   "
        press(find(overlay(), "profile-save"))
        settle()
        compare(sent("PATCH", "/api/admin/request-profiles/51").length, 0)
        find(overlay(), "profile-name").text = "HD+"
        press(find(overlay(), "profile-save"))
        compare(canon(waitSent("PATCH", "/api/admin/request-profiles/51", 1).json),
                canon({ name: "HD+", quality_profile_id: 4, root_folder_path: "/movies", search_on_add: true,
                        is_default: true, minimum_availability: "released" }))
        // The list is read again after the save and its rows are made anew:
        // each try looks the title up afresh rather than holding an old row.
        tryVerify(function() {
            var title = find(s, "profile-title-51")
            return title !== null && title.text === "HD+  · default"
        }, 10000, "the saved name in the list")

        press(find(s, "delete-profile-51"))
        confirmWith("Delete \"HD+\"?")
        waitSent("DELETE", "/api/admin/request-profiles/51", 1)
        gone(s, "profile-51")
    }
    function countProfiles(s) {
        var n = 0
        function walk(item) {
            if (!item)
                return
            if (item.visible && /^profile-\d+$/.test(item.objectName))
                ++n
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(s)
        return n
    }

    function test_webhook() {
        var s = open("olive", { webhook_url: "https://hooks.example/arr/abc" })
        compare(waitFor(s, "webhook-url").text, "https://hooks.example/arr/abc", "the server's address wins")
        cleanup()
        s = open()
        var url = waitFor(s, "webhook-url")
        verify(/^http:\/\/127\.0\.0\.1:\d+\/api\/hooks\/arr\/initial$/.test(url.text), url.text)
        press(find(s, "webhook-copy"))
        snack(s, "Webhook URL copied.")
        var before = url.text
        press(find(s, "webhook-rotate"))
        confirmWith("Make a new webhook URL?")
        waitSent("POST", "/api/admin/integrations/webhook/rotate", 1)
        tryVerify(function() { var u = find(s, "webhook-url"); return u && u.text !== before }, 5000, "a new address")
    }

    function test_mail_for_the_owner_and_an_admin_data() {
        return [ { tag: "owner", user: "olive", owner: true }, { tag: "admin", user: "ada", owner: false } ]
    }
    function test_mail_for_the_owner_and_an_admin(data) {
        var s = open(data.user, { smtp: { configured: true, enabled: true, host: "smtp.example.org", port: 465,
                                          security: "tls", username: "me", password: "pw", from_name: "Home",
                                          from_address: "me@example.org" } })
        var host = waitFor(s, "smtp-host")
        compare(host.text, "smtp.example.org")
        compare(find(s, "smtp-port").text, "465")
        compare(host.enabled, data.owner)
        compare(find(s, "smtp-password").text, "")
        compare(find(s, "smtp-password").placeholderText, "saved ✓ (leave empty to keep)")
        compare(find(s, "smtp-owner-only") !== null, !data.owner)
        compare(find(s, "smtp-save") !== null, data.owner)
        compare(find(s, "smtp-test-to") !== null, data.owner)
        compare(find(s, "smtp-remove") !== null, data.owner)
        compare(find(s, "smtp-status").text, "On")
    }

    function test_mail_form() {
        var s = open("olive", { pending: 2, mails: [] })
        compare(waitFor(s, "smtp-status").text, "Not set up")
        compare(find(s, "smtp-port").text, "587")
        verify(find(s, "smtp-security-starttls"))
        compare(find(s, "smtp-remove"), null)
        compare(waitFor(s, "email-pending").text, "2 waiting to send.")
        verify(find(s, "email-log-empty"))

        // Validation first, then the preset with a username to copy.
        press(find(s, "smtp-save"))
        tryProp(s, "smtp-result", "text", "Enter the server and the From address.")
        type(s, "smtp-username", "olive.home@gmail.com")
        press(find(s, "smtp-gmail"))
        tryProp(s, "smtp-host", "text", "smtp.gmail.com")
        verify(find(s, "gmail-note"))
        compare(find(s, "smtp-from-address").text, "olive.home@gmail.com")
        settle()
        compare(sent("PUT", "/api/admin/integrations/smtp").length, 0, "the preset saves nothing")

        type(s, "smtp-port", "x")
        type(s, "smtp-password", "   ")
        press(find(s, "smtp-test"))
        var test = waitSent("POST", "/api/admin/integrations/smtp/test", 1)
        compare(test.json.port, 0)
        compare(test.json.password, "   ")
        compare(test.json.to, undefined)
        tryProp(s, "smtp-result", "text", "Sent a test email to you.")
        tryVerify(function() { return find(s, "email-entry-0") !== null }, 5000, "the log shows the test")

        type(s, "smtp-port", "587")
        press(find(s, "smtp-save"))
        compare(canon(waitSent("PUT", "/api/admin/integrations/smtp", 1).json),
                canon({ enabled: true, host: "smtp.gmail.com", port: 587, security: "starttls",
                        username: "olive.home@gmail.com", password: "   ", from_name: "",
                        from_address: "olive.home@gmail.com" }))
        snack(s, "Email settings saved.")
        // Set up now: a new form from the server's values.
        tryProp(s, "smtp-status", "text", "On")
        tryProp(s, "smtp-password", "text", "")
        verify(waitFor(s, "smtp-remove"))
    }

    function test_mail_status_texts_data() {
        return [
            { tag: "off", smtp: { configured: true, enabled: false, host: "h" }, text: "Off" },
            { tag: "failed without a time", smtp: { configured: true, host: "h", status: { ok: false } }, text: "On" },
            { tag: "failed", smtp: { configured: true, host: "h", status: { ok: false, checked_at: "2026-01-01T00:00:00Z",
                                                                           error: "535 auth failed" } },
              text: "Last send failed", error: "535 auth failed" },
        ]
    }
    function test_mail_status_texts(data) {
        var s = open("olive", { smtp: data.smtp })
        tryProp(s, "smtp-status", "text", data.text)
        compare(find(s, "smtp-error") !== null, data.error !== undefined)
        if (data.error)
            compare(find(s, "smtp-error").text, data.error)
    }
}
