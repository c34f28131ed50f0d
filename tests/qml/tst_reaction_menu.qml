import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The title page's "Reactions" menu and the settings row that clears all of
// one's reactions, on a scripted server that can clear and hide them: the
// entries follow the counts, a clear asks first and says how it went, and
// hiding or showing others' reactions flips the icon and the entry.
TestCase {
    id: tc
    name: "ReactionMenu"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    // The page's snack host, which both controls look up.
    property var snackHost: snacks
    QtObject {
        id: snacks
        property var shown: []
        function show(text, ms) { shown.push(text) }
    }

    Component { id: buttonComponent; ReactionControlsButton { x: 600; y: 200; titleId: 12 } }
    Component { id: tileComponent; ClearAllReactionsTile { x: 300; y: 300; width: 700 } }
    // The button's own counts, watched beside it to know when they are in.
    Component { id: summaryComponent; EntryWatch { entry: "reactionSummaryProvider"; arg: 12 } }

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
        if (item.contentItem && item.contentItem !== item)
            return find(item.contentItem, name)
        return null
    }
    // Popups (the menu, the question) live in the window's overlay.
    function popped(name) {
        var found = null
        tryVerify(function() { found = find(tc.Overlay.overlay, name); return found !== null }, 5000,
                  "no " + name)
        return found
    }
    function gone(name) {
        tryVerify(function() { return find(tc.Overlay.overlay, name) === null }, 5000, name + " stays")
    }
    function entryText(name) { return popped(name).contentItem.text }

    function init() {
        ReactionMenuTestHooks.start()
        snacks.shown = []
    }
    function cleanup() { ReactionMenuTestHooks.stop() }

    function test_clearing_mine_asks_first_and_the_menu_follows() {
        ReactionMenuTestHooks.counts(2, 3, false)
        ReactionMenuTestHooks.clearDeletes(2)
        var button = createTemporaryObject(buttonComponent, tc)
        tryVerify(function() { return button.visible })
        compare(button.width, 38)
        compare(button.children[0].icon, "add_reaction")

        mouseClick(button)
        compare(entryText("reactions-clear-mine"), "Clear my reactions here (2)")
        compare(entryText("reactions-hide-others"), "Hide others' reactions here")
        mouseClick(popped("reactions-clear-mine"))
        compare(popped("confirm-action-title").text, "Clear your reactions here?")
        compare(popped("confirm-action-message").text,
                "2 reactions will be deleted for everyone. This can't be undone.")
        mouseClick(popped("confirm-cancel"))
        gone("confirm-action-title")
        compare(ReactionMenuTestHooks.calls("clear"), 0, "Cancel deletes nothing")

        mouseClick(button)
        mouseClick(popped("reactions-clear-mine"))
        ReactionMenuTestHooks.counts(0, 3, false)
        mouseClick(popped("confirm-action"))
        tryCompare(snacks, "shown", ["Cleared 2 reactions."])
        compare(ReactionMenuTestHooks.lastArgs("clear"), '{"title_id":12}')
        // The clear drops the cached reactions, so the summary is asked again.
        mouseClick(button)
        tryVerify(function() { return entryText("reactions-clear-mine") === "You have no reactions here" })
        verify(!popped("reactions-clear-mine").enabled, "nothing left to clear")
    }

    // At start the title page can open before the user document says what
    // the server offers: the counts are asked once it does, and the button
    // goes again on a server that turns out not to clear reactions.
    function test_the_button_follows_capabilities_that_arrive_after_the_page() {
        ReactionMenuTestHooks.capabilities([])
        ReactionMenuTestHooks.counts(1, 2, false)
        var button = createTemporaryObject(buttonComponent, tc)
        var summary = createTemporaryObject(summaryComponent, tc)
        tryVerify(function() { return summary.hasValue && !summary.loading })
        verify(!button.visible, "nothing to manage before the server is known")
        compare(ReactionMenuTestHooks.calls("summary"), 0)

        ReactionMenuTestHooks.capabilities(["reactions.clear", "reactions.hide"])
        tryVerify(function() { return button.visible })
        compare(button.menuState.clearText, "Clear my reactions here (1)")
        compare(ReactionMenuTestHooks.calls("summary"), 1)

        ReactionMenuTestHooks.capabilities(["reactions.hide"])
        tryVerify(function() { return !button.visible })
    }

    function test_hiding_others_flips_the_icon_and_a_refusal_is_told() {
        ReactionMenuTestHooks.counts(0, 3, false)
        var button = createTemporaryObject(buttonComponent, tc)
        tryVerify(function() { return button.visible })
        mouseClick(button)
        verify(!popped("reactions-clear-mine").enabled, "only others reacted")
        ReactionMenuTestHooks.counts(0, 0, true)
        mouseClick(popped("reactions-hide-others"))
        tryVerify(function() { return button.menuState.othersHidden })
        compare(ReactionMenuTestHooks.lastArgs("hide"), '{"title_id":12,"hide":true}')
        verify(button.visible, "hidden, nothing left to count: still there to show them again")
        compare(button.children[0].icon, "comments_disabled")

        ReactionMenuTestHooks.failNext("hide", 500)
        mouseClick(button)
        compare(entryText("reactions-hide-others"), "Show others' reactions here")
        mouseClick(popped("reactions-hide-others"))
        tryCompare(snacks, "shown", ["Couldn't change that. Please try again."])
        compare(ReactionMenuTestHooks.lastArgs("hide"), '{"title_id":12,"hide":false}')
        verify(button.menuState.othersHidden, "the controls stay as they were")
    }

    function test_the_settings_row_clears_everything_and_tells_a_lost_connection() {
        ReactionMenuTestHooks.counts(4, 9, false)
        ReactionMenuTestHooks.clearDeletes(4)
        var tile = createTemporaryObject(tileComponent, tc)
        tryVerify(function() { return tile.visible && tile.mine === 4 })
        var clear = find(tile, "clear-all-reactions")
        verify(clear.enabled)
        ReactionMenuTestHooks.failNext("clear", 0)
        mouseClick(clear)
        compare(popped("confirm-action-title").text, "Clear all your reactions?")
        compare(popped("confirm-action-message").text,
                "4 reactions will be deleted for everyone. This can't be undone.")
        mouseClick(popped("confirm-action"))
        tryCompare(snacks, "shown", ["You're offline. Try again once you're connected."])
        compare(tile.mine, 4, "the counts stay")

        ReactionMenuTestHooks.counts(0, 9, false)
        mouseClick(clear)
        mouseClick(popped("confirm-action"))
        tryCompare(snacks, "shown", ["You're offline. Try again once you're connected.", "Cleared 4 reactions."])
        compare(ReactionMenuTestHooks.lastArgs("clear"), '{"title_id":0}')
        tryCompare(tile, "mine", 0)
        verify(!clear.enabled)
    }
}
