import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The travel box page against the test server: each card's lines, every
// menu action's request and the refetch after it (a cancelled one too),
// the empty list, and the pairing dialog's found boxes and first failure.
TestCase {
    id: tc
    name: "TravelBox"
    width: 1200
    height: 900
    visible: true
    when: windowShown

    Item { id: stage; anchors.fill: parent }

    Component {
        id: pageComponent
        Item {
            id: holder
            property string snack: ""
            width: 1000
            height: 900
            AdminSnackHost { onMessage: function(text) { holder.snack = text } }
            TravelBoxPage { width: 960 }
        }
    }

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var found = findByName(kids[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item)
            return findByName(item.contentItem, name)
        return null
    }
    function overlay(name) { return findByName(Overlay.overlay, name) }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        TravelTestHooks.stop()
    }

    function boxes() {
        return [
            { id: 21, name: "Cabin box", online: true, version: "1.2.0", too_old: true,
              fingerprint: { emoji: "🦊", code: "0021" },
              status: { free_bytes: 2048, files_done: 1, files_total: 4, bytes_done: 1024,
                        bytes_total: 4096 } },
            { id: 22, name: "Attic box", online: false, version: "",
              fingerprint: { emoji: "🐢", code: "0022" },
              status: { files_done: 3, files_total: 3, bytes_total: 4096 } },
        ]
    }

    function open() {
        TravelTestHooks.start("owner", ["satellite.v1"])
        TravelTestHooks.control("DELETE", "requests", undefined)
        TravelTestHooks.control("POST", "travel", {
            boxes: boxes(),
            trips: [ { id: 31, name: "Lake", starts_on: "2026-08-01", ends_on: "2026-08-04",
                       state: "away", organizer_id: 1, box_id: 21,
                       members: [ { user_id: 1, status: "accepted" } ] } ] })
        var holder = createTemporaryObject(pageComponent, stage)
        tryVerify(function() { return findByName(holder, "box-21") !== null }, 5000)
        return holder
    }
    function lists() { return TravelTestHooks.requests("/api/admin/boxes").filter(
                           function(r) { return r.method === "GET" }).length }
    function menu(holder, id, entry) {
        mouseClick(findByName(holder, "box-more-" + id))
        var item = overlay("box-" + entry + "-" + id)
        tryVerify(function() { return item && item.visible })
        mouseClick(item)
    }

    function test_card_lines() {
        var h = open()
        compare(findByName(h, "box-facts-21").text, "Online · version 1.2.0 · 2.0 KB free · code 0021")
        verify(findByName(h, "box-too-old-21").visible)
        compare(findByName(h, "box-pack-21").text, "1.0 KB of 4.0 KB copied")
        compare(findByName(h, "box-facts-22").text, "Last seen never · code 0022")
        verify(!findByName(h, "box-too-old-22").visible)
        compare(findByName(h, "box-pack-22").text, "All packed: 3 files, 4.0 KB")
    }

    function test_update_now() {
        var h = open()
        var before = lists()
        menu(h, 21, "update")
        tryVerify(function() { return h.snack !== "" })
        compare(h.snack, "The box updates itself the next time it checks in at home.")
        compare(TravelTestHooks.requests("/api/admin/boxes/21/update").length, 1)
        tryVerify(function() { return lists() > before }, 5000, "the list refetches")
    }

    function test_rename_data() {
        return [ { tag: "a name", typed: "  Loft box ", sent: "Loft box" },
                 { tag: "a blank name", typed: "   ", sent: null } ]
    }
    function test_rename(data) {
        var h = open()
        var before = lists()
        menu(h, 22, "rename")
        var field = overlay("rename-box-field")
        tryVerify(function() { return field && field.activeFocus })
        compare(field.text, "Attic box")
        field.text = data.typed
        mouseClick(overlay("rename-box-save"))
        tryVerify(function() { return lists() > before }, 5000, "the list refetches")
        var patches = TravelTestHooks.requests("/api/admin/boxes/22").filter(
                    function(r) { return r.method === "PATCH" })
        if (data.sent === null) {
            compare(patches.length, 0)
        } else {
            compare(patches.length, 1)
            compare(patches[0].json.name, data.sent)
        }
    }

    function test_unpair_data() {
        return [
            { tag: "Unpair", entry: "unpair", confirm: true, title: "Unpair Cabin box?",
              label: "Unpair", query: "" },
            { tag: "Lost box", entry: "lost", confirm: true, title: "Lost Cabin box?",
              label: "It is lost", query: "lost=1" },
            { tag: "cancelled", entry: "unpair", confirm: false, title: "Unpair Cabin box?",
              label: "Unpair", query: null },
        ]
    }
    function test_unpair(data) {
        var h = open()
        var before = lists()
        menu(h, 21, data.entry)
        tryVerify(function() { var b = overlay("confirm-action"); return b && b.visible })
        compare(overlay("confirm-action-title").text, data.title)
        compare(overlay("confirm-action").label, data.label)
        mouseClick(overlay(data.confirm ? "confirm-action" : "confirm-cancel"))
        tryVerify(function() { return lists() > before }, 5000, "the list refetches")
        var deletes = TravelTestHooks.requests("/api/admin/boxes/21").filter(
                    function(r) { return r.method === "DELETE" })
        if (data.query === null) {
            compare(deletes.length, 0)
            verify(findByName(h, "box-21"))
        } else {
            compare(deletes.length, 1)
            compare(deletes[0].query, data.query)
            tryVerify(function() { return findByName(h, "box-21") === null })
        }
    }

    function test_empty_list() {
        TravelTestHooks.start("owner", ["satellite.v1"])
        var h = createTemporaryObject(pageComponent, stage)
        tryVerify(function() { return findByName(h, "box-7") !== null }, 5000)
        TravelTestHooks.control("DELETE", "requests", undefined)
        var before = lists()
        menu(h, 7, "unpair")
        tryVerify(function() { var b = overlay("confirm-action"); return b && b.visible })
        mouseClick(overlay("confirm-action"))
        tryVerify(function() { var t = findByName(h, "no-box"); return t && t.visible }, 5000)
        compare(findByName(h, "no-box").text,
                "No box yet. Start one with deploy/docker-compose.box.yml on a Pi, a mini PC or a laptop, then pair it here within 30 minutes.")
    }

    function test_pair_dialog() {
        var h = open()
        mouseClick(findByName(h, "pair-box"))
        tryVerify(function() { var v = overlay("box-address-view"); return v && v.visible })
        tryVerify(function() { return overlay("found-https://10.0.0.9:8443") !== null })
        verify(overlay("found-https://10.0.0.7:8443"))
        compare(overlay("found-http://10.0.0.2:8080"), null, "a home server is no box")
        var field = overlay("box-address")
        tryVerify(function() { return field.activeFocus })
        field.text = "   "
        mouseClick(overlay("box-connect"))
        tryVerify(function() { return overlay("box-error").visible })
        compare(overlay("box-error").text, "That address doesn't look right.")
        verify(overlay("box-address-view").visible)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return overlay("box-address-view") === null })
    }
}
