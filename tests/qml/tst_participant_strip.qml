import QtQuick
import QtTest
import Ombla
import OmblaTest

// The participant strip: each person's word, ring and fade, the host's
// crown and " (you)", the version line and the strip's height, and the
// people of a couch beside its lead.
TestCase {
    id: tc
    name: "ParticipantStrip"
    width: 1000
    height: 400
    visible: true
    when: windowShown

    Component {
        id: stripComponent
        ParticipantStrip { y: 40 }
    }

    function p(id, name, state, ready, hasFile, extra) {
        var out = { user: { id: id, name: name }, state: state, ready: ready, hasFile: hasFile,
                    olderApp: false, updateNeeded: false, online: false }
        for (var k in extra)
            out[k] = extra[k]
        return out
    }
    function strip(people, more) {
        var props = { participants: people, myUserId: 1, hostId: 1 }
        for (var k in more)
            props[k] = more[k]
        var s = createTemporaryObject(stripComponent, tc, props)
        verify(s)
        waitForRendering(s)
        return s
    }
    function part(root, name) { return findChild(root, name) }

    function test_words_rings_and_fades_data() {
        return [
            { tag: "invited", state: "invited", ready: false, file: false, word: "Invited", color: "#ffb8afaa", mint: false, opacity: 0.45 },
            { tag: "left", state: "left", ready: false, file: true, word: "Left", color: "#ff857b77", mint: false, opacity: 0.45 },
            { tag: "declined", state: "declined", ready: false, file: false, word: "Not now", color: "#ff857b77", mint: false, opacity: 0.45 },
            { tag: "ready", state: "joined", ready: true, file: true, word: "Ready", color: "#ff6ff0d2", mint: true, opacity: 1 },
            { tag: "joined", state: "joined", ready: false, file: true, word: "Joined", color: "#ffffffff", mint: false, opacity: 1 },
            { tag: "downloading", state: "joined", ready: true, file: false, word: "Downloading", color: "#fff5c518", mint: false, opacity: 1 },
        ]
    }
    function test_words_rings_and_fades(d) {
        var s = strip([p(1, "Olive", "joined", true, true), p(2, "Ada", "joined", true, true),
                       p(5, "Bo", d.state, d.ready, d.file)])
        var seat = part(s, "strip-seat-5")
        compare(part(seat, "strip-word").text, d.word)
        verify(Qt.colorEqual(part(seat, "strip-word").color, d.color))
        tryCompare(part(seat, "strip-avatar"), "opacity", d.opacity)
        tryVerify(function() { return Qt.colorEqual(part(seat, "strip-ring").border.color, d.mint ? "#ff6ff0d2" : "#3dffffff") })
    }

    function test_a_join_fades_in_and_a_ready_turns_the_ring_mint() {
        var people = [p(1, "Olive", "joined", false, true), p(2, "Ada", "joined", false, true), p(3, "Sam", "invited", false, false)]
        var s = strip(people)
        var sam = part(s, "strip-seat-3")
        compare(part(sam, "strip-avatar").opacity, 0.45)
        s.participants = [people[0], people[1], p(3, "Sam", "joined", false, true)]
        compare(part(s, "strip-seat-3"), sam, "the same seat")
        verify(part(sam, "strip-avatar").opacity < 1, "fades, not jumps")
        tryCompare(part(sam, "strip-avatar"), "opacity", 1)
        compare(part(sam, "strip-word").text, "Joined")
        s.participants = [people[0], people[1], p(3, "Sam", "joined", true, true)]
        compare(part(sam, "strip-word").text, "Ready")
        tryVerify(function() { return Qt.colorEqual(part(sam, "strip-ring").border.color, "#ff6ff0d2") })
    }

    function test_the_host_who_is_me_and_who_is_online() {
        var s = strip([p(1, "Olive", "joined", true, true), p(2, "", "joined", true, true, { online: true }),
                       p(3, "Sam", "joined", true, true)])
        var me = part(s, "strip-seat-1")
        verify(part(me, "strip-crown").visible)
        compare(part(me, "strip-name").text, "Olive (you)")
        var other = part(s, "strip-seat-2")
        verify(!part(other, "strip-crown").visible)
        compare(part(other, "strip-name").text, "Someone")
        verify(part(other, "strip-online").visible)
        verify(!part(part(s, "strip-seat-3"), "strip-online").visible)
    }

    function test_one_version_warning_makes_the_strip_taller() {
        var s = strip([p(1, "Olive", "joined", true, true), p(2, "Ada", "joined", true, true), p(3, "Sam", "joined", true, true)])
        compare(s.height, 150)
        verify(!part(part(s, "strip-seat-3"), "app-version-tag").visible)
        s.participants = [p(1, "Olive", "joined", true, true), p(2, "Ada", "joined", true, true, { olderApp: true }),
                          p(3, "Sam", "joined", true, true, { olderApp: true, updateNeeded: true })]
        compare(s.height, 170)
        compare(part(part(s, "strip-seat-2"), "app-version-text").text, "Older version")
        verify(Qt.colorEqual(part(part(s, "strip-seat-2"), "app-version-text").color, "#ff857b77"))
        compare(part(part(s, "strip-seat-3"), "app-version-text").text, "Needs to update")
        verify(Qt.colorEqual(part(part(s, "strip-seat-3"), "app-version-text").color, "#ffff5a5f"))
    }

    function test_a_couch_sits_beside_its_lead_and_a_leaderless_one_nowhere() {
        var couches = [LobbyTestHooks.couch({ lead_id: 2, name: "Den", people: [{ id: 2, display_name: "Ada" }, { id: 8, display_name: "Kit" }] }),
                       LobbyTestHooks.couch({ lead_id: 9, people: [{ id: 9, display_name: "Zed" }, { id: 10, display_name: "Yan" }] })]
        var s = strip([p(1, "Olive", "joined", true, true), p(2, "Ada", "joined", true, true), p(3, "Sam", "joined", true, true)],
                      { couches: couches })
        var cluster = part(s, "couch-cluster-2")
        verify(cluster)
        verify(part(cluster, "strip-seat-2"), "the lead's seat inside its couch")
        var kit = part(cluster, "couch-person-8")
        fuzzyCompare(part(kit, "couch-avatar").width, 39.2, 0.01)
        verify(!part(kit, "couch-name").visible)
        compare(part(s, "couch-cluster-9"), null)
        compare(part(s, "couch-person-10"), null)
    }
}
