import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The way into a session: the invitation card over a page, and the title
// page's watch-together button with its "Download it first" dialog and the
// people picker, over a scripted session API.
TestCase {
    id: tc
    name: "TogetherWayIn"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    QtObject {
        id: stubRouter
        property var pushed: []
        function push(location) { pushed = pushed.concat([location]) }
    }
    // What a page gives the views inside it: the router and its snackbar.
    Item {
        id: page
        anchors.fill: parent
        property var router: stubRouter
        property Item snackHost: snack
        SnackHost { id: snack }
    }

    Component {
        id: overlayComponent
        TogetherInviteOverlay {
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 24
            router: stubRouter
        }
    }
    Component {
        id: buttonComponent
        WatchTogetherButton { x: 40; y: 40 }
    }

    property var made: null

    function init() {
        TogetherWayInHooks.start()
        stubRouter.pushed = []
    }
    function cleanup() {
        if (made)
            made.destroy()
        made = null
        snack.visible = false
        wait(0)
        TogetherWayInHooks.stop()
    }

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
        if (item.contentItem && item.contentItem !== item) {
            var inner = find(item.contentItem, name)
            if (inner)
                return inner
        }
        return null
    }
    function floating(name) { return find(page.Overlay.overlay, name) }
    function overlay() {
        made = overlayComponent.createObject(page)
        verify(made)
        return made
    }
    function shownCard(id) {
        var card = null
        tryVerify(function() { card = find(made, "invite-" + id); return card !== null && card.opacity === 1 })
        return card
    }
    function plainText(edit) { return edit.getText(0, edit.length) }

    // ---- the presence avatar ---------------------------------------------------------

    Component {
        id: avatarComponent
        PresenceAvatar {}
    }

    function test_presence_avatar_dot_and_ripple() {
        var a = createTemporaryObject(avatarComponent, page, { user: null, online: true, size: 30 })
        var dot = find(a, "presence-dot")
        compare(dot.width, 9)
        compare(dot.x, 30 - 9 + 1)
        compare(find(a, "initialsText").text, "S")
        tryVerify(function() { return dot.pulse > 0.05 })
        // Off: the ripple stops at once on a plain grey dot.
        a.online = false
        compare(dot.pulse, 0)
        compare(dot.online, false)
        // On again: the ripple starts from its beginning.
        a.online = true
        verify(dot.pulse < 0.05)
        tryVerify(function() { return dot.pulse > 0.05 })
        a.size = 104
        compare(dot.width, 22)
    }

    // ---- the invitation card ---------------------------------------------------------

    function test_card_slides_in_and_shows_names_as_typed() {
        overlay()
        verify(find(made, "no-invite").visible)
        TogetherWayInHooks.invite("s1", "<i>Ann</i>", "Heat & <b>Co</b>", false)
        var card = shownCard("s1")
        verify(!find(made, "no-invite").visible)
        compare(card.width, 380)
        // The slide ends with the card's right edge on the overlay's.
        tryCompare(card, "shift", 0)
        compare(card.mapToItem(page, card.width, 0).x, page.width - 24)
        compare(plainText(find(card, "invite-sentence")), "<i>Ann</i> wants to watch Heat & <b>Co</b> together")
        verify(!find(card, "invite-episode").visible)
    }

    function test_episode_line_and_a_host_without_name() {
        overlay()
        TogetherWayInHooks.invite("s2", "", "Lost", true)
        var card = shownCard("s2")
        compare(plainText(find(card, "invite-sentence")), "Someone wants to watch Lost together")
        var line = find(card, "invite-episode")
        verify(line.visible)
        compare(line.text, "S01E02 · Pilot")
    }

    function test_a_second_invitation_replaces_the_card() {
        overlay()
        TogetherWayInHooks.invite("s1", "Ann", "Heat", false)
        var first = shownCard("s1")
        TogetherWayInHooks.invite("s2", "Bo", "Lost", false)
        var second = shownCard("s2")
        verify(second !== first)
        tryVerify(function() { return find(made, "invite-s1") === null })
        compare(made.width, 380)
    }

    function test_join_runs_once_and_opens_the_lobby() {
        overlay()
        TogetherWayInHooks.invite("s1", "Ann", "Heat", false)
        var card = shownCard("s1")
        TogetherWayInHooks.hold("join", true)
        TogetherWayInHooks.answer("join", "s1", 200)
        var join = find(card, "invite-join")
        mouseClick(join)
        tryVerify(function() { return card.joining })
        mouseClick(join)
        compare(TogetherWayInHooks.calls("join"), 1)
        verify(!join.active)
        TogetherWayInHooks.release()
        tryCompare(stubRouter, "pushed", ["/together"])
        compare(TogetherWayInHooks.sessionId(), "s1")
        tryVerify(function() { return find(made, "invite-s1") === null })
    }

    function test_join_of_an_ended_session() {
        overlay()
        TogetherWayInHooks.invite("s1", "Ann", "Heat", false)
        var card = shownCard("s1")
        TogetherWayInHooks.answer("join", "s1", 404)
        mouseClick(find(card, "invite-join"))
        tryVerify(function() { return find(made, "invite-s1") === null })
        compare(TogetherWayInHooks.notice(), "Session ended")
        compare(stubRouter.pushed, [])
    }

    function test_join_asked_to_slow_down_can_try_again() {
        overlay()
        TogetherWayInHooks.invite("s1", "Ann", "Heat", false)
        var card = shownCard("s1")
        TogetherWayInHooks.answer("join", "s1", 429)
        var join = find(card, "invite-join")
        mouseClick(join)
        tryVerify(function() { return TogetherWayInHooks.calls("join") === 1 })
        tryVerify(function() { return !card.joining && join.active })
        compare(find(made, "invite-s1"), card)
        TogetherWayInHooks.answer("join", "s1", 200)
        mouseClick(join)
        tryCompare(stubRouter, "pushed", ["/together"])
        compare(TogetherWayInHooks.calls("join"), 2)
    }

    function test_not_now_declines_and_the_card_goes() {
        overlay()
        TogetherWayInHooks.invite("s1", "Ann", "Heat", false)
        var card = shownCard("s1")
        mouseClick(find(card, "invite-not-now"))
        compare(TogetherWayInHooks.inviteId(), "")
        tryVerify(function() { return find(made, "invite-s1") === null })
        verify(find(made, "no-invite").visible)
        tryVerify(function() { return TogetherWayInHooks.calls("decline") === 1 })
    }

    Component {
        id: listenerComponent
        DateStartedListener {
            property int calls: 0
            callback: function() { calls += 1 }
        }
    }

    function test_a_started_date_opens_the_lobby_once() {
        made = listenerComponent.createObject(page)
        TogetherWayInHooks.answer("join", "d1", 200)
        TogetherWayInHooks.dateStarted("d1")
        tryCompare(made, "calls", 1)
        compare(TogetherWayInHooks.sessionId(), "d1")
        // A join that comes back empty gives no second call.
        TogetherWayInHooks.answer("join", "d2", 404)
        TogetherWayInHooks.dateStarted("d2")
        tryVerify(function() { return TogetherWayInHooks.calls("join") === 2 })
        wait(50)
        compare(made.calls, 1)
    }

    // ---- the watch-together button ------------------------------------------------------

    function button(show) {
        made = buttonComponent.createObject(page, {
            detail: TogetherWayInHooks.detail(show),
            file: TogetherWayInHooks.file(show),
            episode: show ? TogetherWayInHooks.episode(202) : null
        })
        verify(made)
        return made
    }
    function pickerOpen() {
        var search = null
        tryVerify(function() { search = floating("audience-search"); return search !== null && search.visible })
        return search
    }
    function dialogOpen() {
        var text = null
        tryVerify(function() { text = floating("needs-download-text"); return text !== null && text.visible })
        return text
    }
    function person(id) {
        var row = null
        tryVerify(function() { row = floating("audience-person-" + id); return row !== null && row.visible })
        return row
    }
    function shownPeople() {
        var out = []
        for (var id of [2, 3, 5, 6]) {
            var row = floating("audience-person-" + id)
            if (row && row.visible)
                out.push({ id: id, y: row.mapToItem(null, 0, 0).y })
        }
        out.sort(function(a, b) { return a.y - b.y })
        return out.map(function(r) { return r.id })
    }

    function test_downloaded_opens_the_picker_and_creates_the_session() {
        TogetherWayInHooks.job(11, "completed", 1)
        var b = button(false)
        mouseClick(find(b, "watch-together"))
        pickerOpen()
        verify(floating("needs-download-text") === null || !floating("needs-download-text").visible)
        // The partner, the labelled friend, another connection, then the
        // circle member.
        tryVerify(function() { return JSON.stringify(shownPeople()) === "[3,2,6,5]" }, 5000, JSON.stringify(shownPeople()))
        var search = floating("audience-search")
        search.forceActiveFocus()
        keyClick(Qt.Key_C)
        keyClick(Qt.Key_Y)
        keyClick(Qt.Key_R)
        tryVerify(function() { return shownPeople().length === 1 && shownPeople()[0] === 6 }, 5000, "found by user name")
        search.selectAll()
        keyClick(Qt.Key_Backspace)
        tryVerify(function() { return JSON.stringify(shownPeople()) === "[3,2,6,5]" }, 5000, JSON.stringify(shownPeople()))
        mouseClick(person(3))
        TogetherWayInHooks.hold("create", true)
        TogetherWayInHooks.answer("create", "new", 200)
        mouseClick(floating("audience-invite"))
        tryVerify(function() { return b.busy && find(b, "watch-together-busy") !== null })
        var args = JSON.parse(TogetherWayInHooks.lastArgs("create"))
        compare(args.title_id, 1)
        compare(args.invite_user_ids, [3])
        compare(args.circle_id, null)
        compare(args.episode_id, null)
        TogetherWayInHooks.release()
        tryCompare(stubRouter, "pushed", ["/together"])
        verify(!b.busy)
    }

    function test_downloading_shows_the_progress_and_only_invite_anyway() {
        TogetherWayInHooks.job(11, "downloading", 0.4)
        var b = button(false)
        mouseClick(find(b, "watch-together"))
        var text = dialogOpen()
        compare(text.text, "To watch Heat together, you both need it downloaded. Each of you plays your own copy, perfectly in sync, so nothing buffers.")
        verify(floating("needs-download-progress").visible)
        compare(floating("needs-download-bar").value, 0.4)
        compare(floating("needs-download-status").text, "Downloading 40%")
        verify(!floating("needs-download-download").visible)
        verify(floating("needs-download-invite").visible)
        // Closing it another way answers nothing.
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return !text.visible })
        wait(50)
        verify(floating("audience-search") === null || !floating("audience-search").visible)
    }

    function test_download_in_the_dialog_swaps_to_the_bar() {
        var b = button(true)
        mouseClick(find(b, "watch-together"))
        var text = dialogOpen()
        compare(text.text, "To watch Lost S01E02 together, you both need it downloaded. Each of you plays your own copy, perfectly in sync, so nothing buffers.")
        verify(!floating("needs-download-progress").visible)
        mouseClick(floating("needs-download-download"))
        tryVerify(function() { return !floating("needs-download-download").visible })
        compare(TogetherWayInHooks.jobCount(), 1)
        verify(floating("needs-download-progress").visible)
        compare(floating("needs-download-status").text, "Queued")
        verify(text.visible)
    }

    function test_the_session_already_on_this_title_opens_its_lobby() {
        TogetherWayInHooks.joinedTo(1, 0)
        TogetherWayInHooks.job(11, "completed", 1)
        var b = button(false)
        mouseClick(find(b, "watch-together"))
        tryCompare(stubRouter, "pushed", ["/together"])
        // Without the file, the dialog comes first.
        TogetherWayInHooks.job(11, "", 0)
        mouseClick(find(b, "watch-together"))
        dialogOpen()
        mouseClick(floating("needs-download-invite"))
        tryCompare(stubRouter, "pushed", ["/together", "/together"])
        compare(TogetherWayInHooks.calls("create"), 0)
    }

    function test_a_session_on_another_episode_does_not_count() {
        TogetherWayInHooks.joinedTo(2, 203)
        TogetherWayInHooks.job(21, "completed", 1)
        var b = button(true)
        mouseClick(find(b, "watch-together"))
        pickerOpen()
        mouseClick(person(2))
        TogetherWayInHooks.answer("create", "new", 200)
        mouseClick(floating("audience-invite"))
        tryCompare(stubRouter, "pushed", ["/together"])
        var args = JSON.parse(TogetherWayInHooks.lastArgs("create"))
        compare(args.title_id, 2)
        compare(args.episode_id, 202)
    }

    function test_a_dismissed_picker_creates_nothing() {
        TogetherWayInHooks.job(11, "completed", 1)
        var b = button(false)
        mouseClick(find(b, "watch-together"))
        pickerOpen()
        mouseClick(floating("audience-cancel"))
        tryVerify(function() { return !floating("audience-search") || !floating("audience-search").visible })
        verify(!b.busy)
        verify(find(b, "watch-together-busy") === null)
        compare(TogetherWayInHooks.calls("create"), 0)
    }

    function test_offline_creation_says_so_and_the_button_works_again() {
        TogetherWayInHooks.job(11, "completed", 1)
        var b = button(false)
        mouseClick(find(b, "watch-together"))
        pickerOpen()
        mouseClick(person(3))
        TogetherWayInHooks.answer("create", "new", 0)
        mouseClick(floating("audience-invite"))
        tryCompare(snack, "text", "Watch Together needs an internet connection.")
        verify(snack.visible)
        verify(!b.busy)
        compare(stubRouter.pushed, [])
        mouseClick(find(b, "watch-together"))
        pickerOpen()
    }
}
