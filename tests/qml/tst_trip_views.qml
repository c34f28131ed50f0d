import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The small trip views: the meter's bar and legend, the packing lines, the
// pick tile's disc, and the quota dialog's bodies against the test server.
TestCase {
    id: tc
    name: "TripViews"
    width: 900
    height: 700
    visible: true
    when: windowShown

    Item { id: stage; anchors.fill: parent }

    Component { id: meterComponent; StorageMeter { width: 400 } }
    Component { id: packComponent; PackProgress { width: 400 } }
    Component { id: tileComponent; PickTile {} }
    Component { id: quotaComponent; EditQuotaDialog {} }
    Component { id: versionComponent; EntryWatch { entry: "tripsVersionProvider" } }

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
    function countByName(item, name) {
        if (!item)
            return 0
        var n = item.objectName === name ? 1 : 0
        for (var i = 0; i < item.children.length; ++i)
            n += countByName(item.children[i], name)
        return n
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        TravelTestHooks.stop()
    }

    readonly property real gb: 1000000000

    function trip(extra) {
        var t = { id: 3, name: "Coast", starts_on: "2026-12-30", ends_on: "2027-01-02",
                  meter: { known: true, capacity_bytes: 10 * gb, used_bytes: 12 * gb,
                           family_used_bytes: 6 * gb, family_quota_bytes: 0,
                           avg_title_bytes: 2 * gb },
                  members: [ { user: { id: 1, display_name: "Olive" }, status: "accepted",
                               used_bytes: 5 * gb, quota_bytes: 4 * gb },
                             { user: { id: 2, display_name: "" }, status: "accepted",
                               used_bytes: 3 * gb, quota_bytes: 0 } ] }
        for (var k in extra)
            t[k] = extra[k]
        return TravelTestHooks.trip(t)
    }

    function test_meter_unknown_data() {
        return [
            { tag: "no box", box: null, text: "Pick a box for this trip to see how much fits." },
            { tag: "a box", box: { id: 7, name: "Blue" },
              text: "The box hasn't said how much space it has yet. It does within a minute of being on." },
        ]
    }
    function test_meter_unknown(data) {
        var m = createTemporaryObject(meterComponent, stage,
                                      { trip: trip({ box: data.box, meter: { known: false } }) })
        compare(findByName(m, "meter-unknown").text, data.text)
        verify(!findByName(m, "storage-meter").visible, "no bar without a known size")
    }

    function test_meter_full() {
        var m = createTemporaryObject(meterComponent, stage, { trip: trip({}) })
        var bar = findByName(m, "storage-meter")
        verify(bar.visible)
        // The family takes 6 of 10, Olive the 4 left, the second traveller nothing.
        compare(bar.widths.length, 3)
        fuzzyCompare(bar.widths[0], 240, 0.01)
        fuzzyCompare(bar.widths[1], 160, 0.01)
        compare(bar.widths[2], 0)
        compare(findByName(m, "meter-left").text, "0 B left")
        compare(countByName(m, "meter-row-amount"), 3, "family and two travellers")
        m.compact = true
        compare(countByName(m, "meter-row-amount"), 0, "compact has no legend")
        verify(findByName(m, "meter-left").visible)
    }

    function test_pack_lines() {
        var p = createTemporaryObject(packComponent, stage, { trip: trip({
            box: { id: 7, name: "Blue", online: false },
            pack: { status_at: "2026-07-01T10:00:00Z", files_done: 2, files_total: 2,
                    bytes_total: 2048, errors: ["a"] } }) })
        compare(findByName(p, "pack-seen").text, "Seen never")
        compare(findByName(p, "pack-progress").text, "All packed: 2 files, 2.0 KB")
        compare(findByName(p, "pack-errors").text, "1 file couldn't be copied yet. The box tries again.")
        verify(!findByName(p, "pack-hint").visible)
        p.trip = trip({})
        compare(findByName(p, "pack-no-box").text, "No box yet. The organizer picks one in the trip settings.")
    }

    function test_pick_tile() {
        var calls = []
        var both = createTemporaryObject(tileComponent, stage, {
            title: { name: "Dune" }, sizeBytes: 2048,
            removeAction: function() { calls.push("remove") },
            addAction: function() { calls.push("add") } })
        compare(findByName(both, "pick-action").tip, "Remove")
        compare(findByName(both, "pick-meta").text, "2.0 KB")
        mouseClick(findByName(both, "pick-action"))
        compare(calls, ["remove"])

        var added = createTemporaryObject(tileComponent, stage, {
            title: { name: "Dune" }, added: true, note: "",
            addAction: function() { calls.push("add") } })
        compare(findByName(added, "pick-action").tip, "Added")
        verify(findByName(added, "pick-meta").visible, "an empty note still takes the line")
        mouseClick(findByName(added, "pick-action"))
        compare(calls, ["remove"], "an added tile does nothing")
    }

    function test_quota_data() {
        return [
            { tag: "empty", typed: "", save: true, bytes: null },
            { tag: "1.5", typed: "1.5", save: true, bytes: 1500000000 },
            { tag: "text", typed: "lots", save: true, bytes: null },
            { tag: "Cancel", typed: "2", save: false },
        ]
    }
    function test_quota(data) {
        TravelTestHooks.start("owner", ["satellite.v1"])
        var version = createTemporaryObject(versionComponent, stage)
        tryVerify(function() { return version.hasValue })
        var start = version.value
        var member = TravelTestHooks.member({ user: { id: 1, display_name: "Olive" },
                                              status: "accepted", quota_bytes: 2 * gb,
                                              custom_quota: true })
        var d = createTemporaryObject(quotaComponent, stage,
                                      { trip: trip({}), member: member, context: stage })
        compare(d.title, "Olive's space on the box")
        d.open()
        var field = findByName(d.contentItem, "quota-field")
        tryVerify(function() { return field.activeFocus })
        compare(field.text, "2")
        field.text = data.typed
        if (data.save)
            mouseClick(findByName(d.footer, "quota-save"))
        else
            mouseClick(findByName(d.footer, "quota-cancel"))
        var patches = function() {
            return TravelTestHooks.requests("/api/trips/3").filter(
                        function(r) { return r.method === "PATCH" })
        }
        if (!data.save) {
            tryVerify(function() { return !d || !d.visible })
            wait(0)
            compare(patches().length, 0)
            compare(version.value, start, "nothing refetches")
            return
        }
        tryVerify(function() { return version.value > start }, 5000, "the trips refetch")
        compare(patches().length, 1)
        // A null reaches the view as undefined, under its key.
        var quotas = patches()[0].json.quotas
        compare(Object.keys(quotas), ["1"])
        if (data.bytes === null)
            verify(quotas["1"] === undefined || quotas["1"] === null)
        else
            compare(quotas["1"], data.bytes)
    }
}
