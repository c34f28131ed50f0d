import QtQuick
import QtTest
import Ombla
import OmblaTest

// Couches as the session's model reads them: the cluster among the big
// seats and in the strip, and the chip under the session pill.
TestCase {
    id: tc
    name: "CouchSeats"
    width: 900
    height: 500
    visible: true
    when: windowShown

    Component {
        id: leadSeat
        Rectangle { objectName: "lead-seat"; width: 96; height: 120; color: "#40FFFFFF" }
    }
    Component {
        id: clusterComponent
        CouchCluster { lead: leadSeat }
    }
    Component {
        id: chipComponent
        CouchChip {}
    }

    function couch(lead, names, name) {
        var people = []
        for (var i = 0; i < names.length; ++i)
            people.push({ id: lead + i, display_name: names[i] })
        var c = { lead_id: lead, people: people }
        if (name !== undefined)
            c.name = name
        return LobbyTestHooks.couch(c)
    }
    function found(root, name) {
        var out = []
        function walk(item) {
            for (var i = 0; i < item.children.length; ++i) {
                var c = item.children[i]
                if (c.objectName === name || (name.endsWith("*") && c.objectName.startsWith(name.slice(0, -1))))
                    out.push(c)
                walk(c)
            }
        }
        walk(root)
        return out
    }

    function test_a_couch_of_the_lead_alone() {
        var c = couch(5, ["Ana"], "Den")
        var cluster = createTemporaryObject(clusterComponent, tc, { couch: c })
        waitForRendering(cluster)
        compare(found(cluster, "lead-seat").length, 1)
        compare(found(cluster, "couch-person-*").length, 0, "the lead is not shown twice")
        compare(found(cluster, "couch-caption")[0].text, "Den: Ana")
        var chip = createTemporaryObject(chipComponent, tc, { couch: c })
        compare(found(chip, "couch-stack")[0].width, 30)
        compare(found(chip, "couch-chip-person-*").length, 1)
    }

    function test_the_chip_stacks_four_and_names_all() {
        var c = couch(1, ["Ana", "Ben", "Cy", "Dee", "Eve", "Fay"])
        var chip = createTemporaryObject(chipComponent, tc, { couch: c })
        waitForRendering(chip)
        var people = found(chip, "couch-chip-person-*")
        compare(people.length, 4)
        compare(people[3].x, 54, "18 px apart")
        compare(found(chip, "couch-stack")[0].width, 3 * 18 + 30)
        compare(found(chip, "couch-chip-caption")[0].text, "On the couch: Ana, Ben, Cy, Dee, Eve, Fay")
        compare(chip.height, 42)
    }

    function test_compact_and_full_clusters() {
        var data = [
            { tag: "strip", compact: true, size: 39.2, names: false, radius: 18 },
            { tag: "lobby", compact: false, size: 56, names: true, radius: 28 },
        ]
        for (var i = 0; i < data.length; ++i) {
            var d = data[i]
            var cluster = createTemporaryObject(clusterComponent, tc,
                                                { couch: couch(1, ["Ana", "", "Cy"], "Den"), compact: d.compact })
            waitForRendering(cluster)
            var avatars = found(cluster, "couch-avatar")
            compare(avatars.length, 2, d.tag)
            fuzzyCompare(avatars[0].width, d.size, 0.01, d.tag)
            var names = found(cluster, "couch-name")
            compare(names[0].visible, d.names, d.tag)
            compare(names[0].text, "Someone", d.tag)
            compare(cluster.radius, d.radius, d.tag)
            compare(found(cluster, "couch-caption")[0].text, "Den: Ana, Someone, Cy", d.tag)
        }
    }
}
