import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The packs page against the test server as olive: the custom packs with
// their cards and rows, the item edits, the reaction tray with its picker.
// Every write is checked on the server's record.
TestCase {
    id: tc
    name: "AdminPacks"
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
    function waitFor(root, name) {
        tryVerify(function() { return find(root, name) !== null }, 10000, "no " + name)
        return find(root, name)
    }
    function gone(root, name) {
        tryVerify(function() { return find(root, name) === null }, 5000, name + " stays")
    }
    function overlay() { return stage.Overlay.overlay }
    // Clicks an item of a dialog once its positioners have placed it.
    function tap(item) {
        verify(item, "nothing to tap")
        waitForRendering(item)
        mouseClick(item)
    }
    // A tray slot once the row has placed every slot. The tray shown first
    // can come from the app-wide catalog and be replaced by the server's
    // own moments later: the row then makes its slots anew, all at the row's
    // start until it is laid out again, and a click there hits the last.
    function placedSlot(card, i) {
        tryVerify(function() {
            var seen = {}
            for (var k = 0; k < 8; ++k) {
                var t = find(card, "reaction-slot-" + k)
                if (!t || seen[t.x + "," + t.y])
                    return false
                seen[t.x + "," + t.y] = true
            }
            return true
        }, 5000, "the tray's slots are laid out")
        return find(card, "reaction-slot-" + i)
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
    function record() { return AdminPagesTestHooks.control("POST", "packs", {}) }
    function cardTitle(card) { return find(card, "admin-card-title").text }
    function reads() { return sent("GET", "/api/packs").length }
    // Waits until the packs were read at least twice more than `before`:
    // the admin list and the app-wide catalog.
    function reread(before) {
        tryVerify(function() { return reads() >= before + 2 }, 5000, "the packs are read again")
    }
    function typeText(dialogField, text) {
        dialogField.forceActiveFocus()
        dialogField.selectAll()
        dialogField.remove(0, dialogField.length)
        dialogField.insert(0, text)
    }

    function open(packs, tray) {
        AdminPagesTestHooks.start()
        var seed = {}
        if (packs !== undefined)
            seed.packs = packs
        if (tray !== undefined)
            seed.tray = tray
        AdminPagesTestHooks.control("POST", "packs", seed)
        return createTemporaryObject(screenComponent, stage, { page: "packs", segment: "packs" })
    }
    function tab(s, kind) {
        mouseClick(waitFor(s, "packs-tab-" + kind))
    }
    function threeItems(id) {
        var p = {}
        p[id] = { id: id, kind: "emoji", name: "Fun", items: [
            { id: 71, name: "wave", shortcode: "wave", sort: 0 },
            { id: 72, name: "grin", shortcode: "grin", sort: 1 },
            { id: 73, name: "nod", sort: 2 }] }
        return p
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    function test_built_in_cards_and_the_empty_list() {
        var s = open({})
        var builtIn = waitFor(s, "custom-pack-std:sounds")
        compare(cardTitle(builtIn), "BUILT IN · 10")
        verify(find(builtIn, "built-in-chip"))
        compare(find(builtIn, "add-items-std:sounds"), null, "the app's own pack takes nothing")
        verify(find(builtIn, "play-std:ba_dum_tss"))
        compare(find(builtIn, "up-std:ba_dum_tss"), null)
        compare(find(builtIn, "delete-item-std:ba_dum_tss"), null)
        compare(find(builtIn, "length-std:ba_dum_tss").text, "2.1 s")
        compare(find(builtIn, "length-std:applause").text, "4.0 s")
        verify(find(builtIn, "off-by-default-std:airhorn"))
        compare(find(builtIn, "off-by-default-std:applause"), null)
        // The server's own sound pack is one of its custom ones; its hidden ones are not.
        verify(waitFor(s, "custom-pack-pk-server-sounds"))
        compare(find(s, "custom-pack-std:sounds").pack.isStandard, true, "only the app's own card")
        compare(find(s, "no-custom-packs"), null)

        tab(s, "emoji")
        var emoji = waitFor(s, "custom-pack-std:emoji")
        compare(cardTitle(emoji), "BUILT IN · 3")
        mouseClick(find(emoji, "rename-item-std:couch"))
        mouseClick(find(emoji, "shortcode-std:couch"))
        wait(50)
        compare(find(overlay(), "pack-text-field"), null, "built-in rows cannot be edited")
        compare(waitFor(s, "no-custom-packs").text, "No custom emoji yet. Make a pack and add some pictures.")
        // The server's own packs stay hidden.
        compare(find(s, "custom-pack-srv-classic"), null)
    }

    function test_a_failed_read_keeps_the_built_in_card_and_new_pack() {
        AdminPagesTestHooks.start()
        AdminPagesTestHooks.control("POST", "packs", { packs: {} })
        AdminPagesTestHooks.next({ path: "/api/packs", status: 500, body: { message: "Packs are resting." } })
        var s = createTemporaryObject(screenComponent, stage, { page: "packs", segment: "packs" })
        tab(s, "emoji")
        compare(waitFor(s, "admin-async-error-text").text, "Packs are resting.")
        verify(find(s, "custom-pack-std:emoji"))
        mouseClick(find(s, "admin-async-retry"))
        waitFor(s, "no-custom-packs")
        mouseClick(find(s, "new-pack-emoji"))
        var field = waitFor(overlay(), "pack-text-field")
        typeText(field, "Bells")
        tap(find(overlay(), "pack-text-save"))
        compare(waitSent("POST", "/api/admin/packs", 1).json, { kind: "emoji", name: "Bells" })
        gone(s, "no-custom-packs")
    }

    function test_create_rename_and_delete_packs() {
        var s = open()
        tab(s, "emoji")
        var fun = waitFor(s, "custom-pack-pk-fun")
        compare(cardTitle(fun), "FUN · 2")

        var before = reads()
        mouseClick(find(s, "new-pack-emoji"))
        var o = overlay()
        compare(waitFor(o, "admin-dialog-heading").text, "New emoji pack")
        typeText(find(o, "pack-text-field"), "  ")
        tap(find(o, "pack-text-save"))
        verify(find(o, "pack-text-field"), "blank keeps the dialog open")
        compare(find(o, "pack-text-error"), null, "and says nothing")
        typeText(find(o, "pack-text-field"), " Party ")
        tap(find(o, "pack-text-save"))
        compare(waitSent("POST", "/api/admin/packs", 1).json, { kind: "emoji", name: "Party" })
        reread(before)
        tryVerify(function() {
            var p = record().packs
            for (var k in p)
                if (p[k].name === "Party" && p[k].kind === "emoji")
                    return find(s, "custom-pack-" + k) !== null
            return false
        }, 5000, "the new pack shows")

        // The same name sends nothing; another one renames.
        mouseClick(find(s, "rename-custom-pack-pk-fun"))
        var field = waitFor(o, "pack-text-field")
        compare(field.text, "Fun")
        tap(find(o, "pack-text-save"))
        gone(o, "pack-text-field")
        mouseClick(find(s, "rename-custom-pack-pk-fun"))
        typeText(waitFor(o, "pack-text-field"), "Funnier")
        keyClick(Qt.Key_Return)
        compare(waitSent("PATCH", "/api/admin/packs/pk-fun", 1).json, { name: "Funnier" })
        tryVerify(function() { return record().packs["pk-fun"].name === "Funnier" }, 5000)
        tryVerify(function() { return cardTitle(find(s, "custom-pack-pk-fun")) === "FUNNIER · 2" })

        mouseClick(find(s, "delete-custom-pack-pk-fun"))
        tryVerify(function() { var t = find(o, "confirm-action-title"); return t && t.text === "Delete \"Funnier\"?" },
                  5000, "the confirmation names the pack: " + (find(o, "confirm-action-title") || {}).text)
        compare(find(o, "confirm-action-message").text, "Its 2 items go too.")
        tap(find(o, "confirm-action"))
        waitSent("DELETE", "/api/admin/packs/pk-fun", 1)
        gone(s, "custom-pack-pk-fun")
        verify(record().packs["pk-fun"] === undefined)
    }

    function test_item_edits_moves_and_failures() {
        var s = open(threeItems("fun/1?x"))
        tab(s, "emoji")
        var path = "/api/admin/packs/fun%2F1%3Fx/items/"
        var card = waitFor(s, "custom-pack-fun/1?x")
        compare(find(card, "shortcode-71").text, ":wave:")
        compare(find(card, "shortcode-73").text, "add a :shortcode:")
        verify(!find(card, "up-71").enabled)
        verify(find(card, "down-71").enabled)
        verify(!find(card, "down-73").enabled)

        var o = overlay()
        mouseClick(find(card, "shortcode-73"))
        var field = waitFor(o, "pack-text-field")
        compare(field.text, "")
        var refused = ["a", "Wave", "abcdefghijklmnopqrstuvwxyz0123456"]
        for (var i = 0; i < refused.length; ++i) {
            typeText(field, refused[i])
            tap(find(o, "pack-text-save"))
            compare(waitFor(o, "pack-text-error").text, "2–32 lowercase letters, digits or _", refused[i])
        }
        compare(sent("PATCH", path + "73").length, 0)
        typeText(field, " :nod: ")
        tap(find(o, "pack-text-save"))
        // The identifier with "/" and "?" travels as one segment.
        compare(waitSent("PATCH", path + "73", 1).json, { shortcode: "nod" })
        tryVerify(function() { return record().packs["fun/1?x"].items[2].shortcode === "nod" }, 5000)

        var before = reads()
        mouseClick(waitFor(s, "up-73"))
        var moved = waitSent("PATCH", path + "73", 2)
        var neighbour = waitSent("PATCH", path + "72", 1)
        compare(moved.json, { sort: 1 })
        compare(neighbour.json, { sort: 2 })
        var all = sent("PATCH", "/api/admin/packs/fun%2F1%3Fx/items/*")
        compare(all[all.length - 2].path, path + "73", "the moved item goes first")
        reread(before)
        tryVerify(function() {
            var c = find(s, "custom-pack-fun/1?x")
            var r73 = find(c, "pack-item-73"), r72 = find(c, "pack-item-72")
            return r73 && r72 && r73.mapToItem(c, 0, 0).y < r72.mapToItem(c, 0, 0).y
        }, 5000, "the new order shows")

        // A failed write says why and reads nothing again.
        AdminPagesTestHooks.next({ method: "DELETE", path: path + "71", status: 500, body: { message: "Busy." } })
        before = reads()
        mouseClick(waitFor(s, "delete-item-71"))
        snack(s, "Busy.")
        wait(100)
        compare(reads(), before)
        mouseClick(waitFor(s, "delete-item-71"))
        waitSent("DELETE", path + "71", 2)
        gone(s, "pack-item-71")
        compare(record().packs["fun/1?x"].items.length, 2)
    }

    function test_reaction_tray_without_circles() {
        AdminPagesTestHooks.start()
        AdminPagesTestHooks.control("POST", "social", { seed: {}, circles: [] })
        AdminPagesTestHooks.control("POST", "packs", { tray: ["🎉", ":wave:", "🔥"] })
        var s = createTemporaryObject(screenComponent, stage, { page: "packs", segment: "packs" })
        tab(s, "reactions")
        var card = waitFor(s, "reactions-tab")
        // The app-wide catalog arrives on its own: wait for its tray.
        tryVerify(function() { var t = find(card, "reaction-slot-0"); return t && t.entry === "🎉" }, 5000)
        var expected = ["🎉", ":wave:", "🔥", "❤️", "😂", "😱", "😭", "😍"]
        for (var i = 0; i < 8; ++i)
            compare(find(card, "reaction-slot-" + i).entry, expected[i], "slot " + i)
        compare(find(card, "reaction-slot-8"), null)
        compare(find(s, "reactions-circle"), null, "no scope control without other circles")
        var save = find(card, "save-reactions")
        verify(!save.active, "nothing to save yet")

        mouseClick(placedSlot(card, 2))
        var o = overlay()
        var couch = waitFor(o, "pick-:couch:")
        verify(find(o, "pick-😮"))
        tap(couch)
        gone(o, "pick-:couch:")
        tryVerify(function() { return find(card, "reaction-slot-2").entry === ":couch:" }, 5000, "the pick fills the slot")
        verify(waitFor(find(card, "reaction-slot-2"), "custom-emoji-picture"), "the slot shows the picture")
        verify(save.active)
        mouseClick(save)
        compare(waitSent("PUT", "/api/admin/reactions", 1).json.items,
                ["🎉", ":wave:", ":couch:", "❤️", "😂", "😱", "😭", "😍"])
        snack(s, "Saved")
        tryVerify(function() { return !save.active }, 5000, "saved: nothing left to save")
        compare(record().tray[2], ":couch:")

        mouseClick(find(card, "reset-reactions"))
        verify(save.active)
        compare(sent("PUT", "/api/admin/reactions").length, 1, "nothing is written before Save")
        mouseClick(save)
        compare(waitSent("PUT", "/api/admin/reactions", 2).json.items,
                ["❤️", "😂", "😱", "😭", "😍", "🔥", "👀", "🤯"])
    }

    function test_a_circle_tray() {
        AdminPagesTestHooks.start()
        AdminPagesTestHooks.control("POST", "social", { seed: {}, circles: [
            { id: 12, name: "Couch", emoji: "🛋️", members: [1, 3] },
            { id: 14, name: "Film club ", members: [1] }] })
        AdminPagesTestHooks.control("POST", "packs", { circle_trays: { "14": ["👀"] } })
        var s = createTemporaryObject(screenComponent, stage, { page: "packs", segment: "packs" })
        tab(s, "reactions")
        var scope = waitFor(s, "reactions-circle")
        tryCompare(scope, "count", 3)
        compare(scope.textAt(0), "Everyone (server-wide)")
        compare(scope.textAt(1), "🛋️ Couch")
        compare(scope.textAt(2), "Film club")
        var card = find(s, "reactions-tab")
        mouseClick(find(card, "reset-reactions"))
        verify(find(card, "save-reactions").active)
        // Choosing a scope drops the unsaved edit without asking.
        scope.activated(2)
        verify(!find(card, "save-reactions").active)
        tryVerify(function() { return find(card, "reaction-slot-0").entry === "👀" }, 5000, "the circle's tray")
        mouseClick(find(card, "reset-reactions"))
        mouseClick(find(card, "save-reactions"))
        compare(waitSent("PUT", "/api/circles/14/reactions", 1).json.items[0], "❤️")
        compare(sent("PUT", "/api/admin/reactions").length, 0)
        snack(s, "Saved")
        compare(record().circle_trays["14"].length, 8)
    }

    function test_upload_two_clips_as_one_request() {
        var packs = {}
        packs["pk-snd"] = { id: "pk-snd", kind: "sounds", name: "Bells", items: [] }
        var s = open(packs)
        var card = waitFor(s, "custom-pack-pk-snd")
        compare(find(card, "empty-pack").text, "Empty. Add a few clips.")
        // A cancelled pick sends nothing.
        // The card stands under the built-in one: bring it into view.
        var area = find(s, "admin-page-packs")
        area.contentY = card.mapToItem(area.contentItem, 0, 0).y - 100
        tap(find(card, "add-items-pk-snd"))
        tryVerify(function() { return AdminPagesTestHooks.picksAsked() === 1 }, 5000, "the pick is asked")
        wait(0)
        compare(sent("POST", "/api/admin/packs/pk-snd/items").length, 0)

        AdminPagesTestHooks.answerPick([AdminPagesTestHooks.writeFile("ding.ogg", "one"),
                                        AdminPagesTestHooks.writeFile("DONG.OGG", "two")])
        AdminPagesTestHooks.next({ path: "/api/admin/packs/pk-snd/items", method: "POST", gate: "upload" })
        tap(find(card, "add-items-pk-snd"))
        var bar = waitFor(card, "upload-progress")
        verify(!find(card, "add-items-pk-snd").enabled_, "one upload at a time")
        verify(find(card, "rename-custom-pack-pk-snd").enabled, "rename stays usable")
        verify(find(card, "delete-custom-pack-pk-snd").enabled)
        var before = reads()
        AdminPagesTestHooks.control("POST", "gate", { gate: "upload" })
        var post = waitSent("POST", "/api/admin/packs/pk-snd/items", 1)
        compare(post.multipart.map(function(p) { return [p.name, p.filename, p.content_type] }),
                [["files", "ding.ogg", "audio/ogg"], ["files", "DONG.OGG", "audio/ogg"]])
        reread(before)
        tryVerify(function() { var c = find(s, "custom-pack-pk-snd"); return c && cardTitle(c) === "BELLS · 2" },
                  5000, "the clips show")
        gone(s, "upload-progress")
        compare(record().packs["pk-snd"].items.length, 2)
    }

    function test_new_avatar_pack_dialog() {
        var s = openAvatars()
        waitFor(s, "pack-ap-cats")
        mouseClick(find(s, "new-pack"))
        var d = avatarDialog(s)
        var count = waitFor(d.contentItem, "pack-count")
        compare(count.text, "PNG, JPG, WebP or GIF, up to 5 MB each. They are cropped square.")
        tap(waitFor(d.contentItem, "pack-upload"))
        compare(waitFor(d.contentItem, "pack-error").text, "Give it a name and choose some pictures.")

        // A folder fills an empty name; an empty folder empties the choice.
        var one = AdminPagesTestHooks.writeFile("tabby.png", "p")
        var folder = one.substring(0, one.lastIndexOf("/"))
        d.folderChosen(folder + "/")
        tryCompare(count, "text", "1 picture chosen")
        compare(waitFor(d.contentItem, "pack-name").text, PacksViews.folderName(folder))
        typeText(waitFor(d.contentItem, "pack-name"), "Cats")
        AdminPagesTestHooks.writeFile("tom.JPG", "q")
        d.folderChosen(folder)
        tryCompare(count, "text", "2 pictures chosen")
        compare(waitFor(d.contentItem, "pack-name").text, "Cats", "a typed name stays")
        d.folderChosen(folder + "/nothing-here")
        tryCompare(d, "pictures", [])
        compare(waitFor(d.contentItem, "pack-error").text, "No pictures in that folder.")

        var many = []
        for (var i = 0; i < 201; ++i)
            many.push(folder + "/picture-" + i + ".png")
        AdminPagesTestHooks.answerPick(many)
        tap(waitFor(d.contentItem, "pack-pick-files"))
        tryCompare(count, "text", "201 pictures chosen")
        tap(waitFor(d.contentItem, "pack-upload"))
        compare(waitFor(d.contentItem, "pack-error").text, "Up to 200 pictures per pack.")
        compare(sent("POST", "/api/admin/avatar-packs").length, 0)

        // A refused upload keeps the name and the pictures.
        AdminPagesTestHooks.answerPick([one, AdminPagesTestHooks.writeFile("tom.JPG", "q")])
        tap(waitFor(d.contentItem, "pack-pick-files"))
        tryCompare(count, "text", "2 pictures chosen")
        AdminPagesTestHooks.next({ path: "/api/admin/avatar-packs", method: "POST", status: 413,
                                   body: { message: "Those pictures are too big." } })
        tap(waitFor(d.contentItem, "pack-upload"))
        tryCompare(waitFor(d.contentItem, "pack-error"), "text", "Those pictures are too big.")
        compare(waitFor(d.contentItem, "pack-name").text, "Cats")
        compare(count.text, "2 pictures chosen")

        AdminPagesTestHooks.next({ path: "/api/admin/avatar-packs", method: "POST", gate: "pack" })
        tap(waitFor(d.contentItem, "pack-upload"))
        waitFor(d.contentItem, "pack-progress")
        verify(!waitFor(d.contentItem, "pack-name").enabled, "busy")
        AdminPagesTestHooks.control("POST", "gate", { gate: "pack" })
        var post = waitSent("POST", "/api/admin/avatar-packs", 2)
        compare(post.multipart[0].name, "name", "the name goes first")
        compare(post.multipart.slice(1).map(function(p) { return [p.name, p.filename, p.content_type] }),
                [["files", "tabby.png", "image/png"], ["files", "tom.JPG", "image/jpeg"]])
        gone(overlay(), "pack-count")
        // The list is read again and shows the new pack.
        tryVerify(function() {
            var titles = []
            var walk = function(item) {
                if (!item || !item.visible)
                    return
                if (item.objectName.indexOf("pack-ap-") === 0)
                    titles.push(cardTitle(item))
                for (var i = 0; i < (item.children || []).length; ++i)
                    walk(item.children[i])
            }
            walk(s)
            return titles.indexOf("CATS · 2") >= 0
        }, 5000, "the new pack shows")
    }

    function openAvatars(user) {
        AdminPagesTestHooks.start(user || "olive")
        return createTemporaryObject(screenComponent, stage, { page: "packs", segment: "avatars" })
    }
    function avatarDialog(s) {
        waitFor(overlay(), "pack-count")
        return find(s, "avatar-packs-page").newDialog
    }

    function test_avatar_packs() {
        var s = openAvatars()
        var presets = waitFor(s, "custom-pack-std:avatars")
        compare(cardTitle(presets), "PRESETS · 12")
        verify(find(presets, "built-in-chip"))
        verify(find(presets, "preset-icecream"))
        var cats = waitFor(s, "pack-ap-cats")
        compare(cardTitle(cats), "CATS · 1")

        // Removing one picture goes at once.
        var before = sent("GET", "/api/avatar-packs").length
        mouseClick(find(cats, "delete-avatar-av-1"))
        waitSent("DELETE", "/api/admin/avatar-packs/ap-cats/avatars/av-1", 1)
        tryVerify(function() { var c = find(s, "pack-ap-cats"); return c && find(c, "empty-avatar-pack") !== null },
                  5000, "an empty pack says so")
        verify(sent("GET", "/api/avatar-packs").length > before)

        // Rename: the same name sends nothing.
        mouseClick(find(s, "rename-pack-ap-cats"))
        var field = waitFor(overlay(), "rename-field")
        compare(field.text, "Cats")
        tap(find(overlay(), "rename-save"))
        gone(overlay(), "rename-field")
        mouseClick(find(s, "rename-pack-ap-cats"))
        typeText(waitFor(overlay(), "rename-field"), "Kittens")
        tap(find(overlay(), "rename-save"))
        compare(waitSent("PATCH", "/api/admin/avatar-packs/ap-cats", 1).json, { name: "Kittens" })
        tryVerify(function() { var c = find(s, "pack-ap-cats"); return c && cardTitle(c) === "KITTENS · 0" })

        mouseClick(find(s, "delete-pack-ap-cats"))
        compare(waitFor(overlay(), "confirm-action-title").text, "Delete \"Kittens\"?")
        compare(find(overlay(), "confirm-action-message").text,
                "Its 0 pictures go too. People using one keep it until they change it.")
        tap(find(overlay(), "confirm-action"))
        waitSent("DELETE", "/api/admin/avatar-packs/ap-cats", 1)
        compare(waitFor(s, "no-avatar-packs").text, "No packs yet. Make one from a folder of pictures.")
    }

    function test_switched_off_avatar_packs_header() {
        AdminPagesTestHooks.start()
        AdminPagesTestHooks.control("POST", "settings", { settings: { features: { avatar_packs: false } } })
        var s = createTemporaryObject(screenComponent, stage, { page: "packs", segment: "avatars" })
        var page = waitFor(s, "avatar-packs-page")
        tryVerify(function() {
            return find(page, "admin-page-subtitle") !== null
                && find(page, "admin-page-subtitle").text === "Avatar packs are switched off in Settings, so nobody sees them right now."
        }, 5000, "the switched-off header")
        verify(waitFor(s, "rename-pack-ap-cats"), "the packs can still be managed")
    }
}
