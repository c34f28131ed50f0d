import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: test
    name: "ChatViews"
    when: windowShown
    visible: true
    width: 1000
    height: 800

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
        return null
    }
    function findAll(item, prefix, out) {
        out = out || []
        if (!item)
            return out
        if (item.objectName && item.objectName.indexOf(prefix) === 0 && item.visible)
            out.push(item)
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i)
            findAll(kids[i], prefix, out)
        return out
    }

    Component { id: drawerComponent; ChatDrawer { property int closes: 0; width: 420; height: 700; myId: 7; onClose: closes++ } }
    Component { id: panelComponent; ChatPanel { myId: 7 } }
    Component { id: bubblesComponent; ChatBubbles { myId: 7; y: 400 } }
    Component { id: textComponent; EmojiText { fontSize: 15 } }
    Component { id: glyphComponent; EmojiGlyph { size: 24 } }
    Component { id: frameComponent; ChatBubbleFrame { width: 200; height: 40 } }
    Component { id: pickerComponent; EmojiPickerPanel { property var got: []; onPicked: (t) => got.push(t) } }

    function init() { ChatTestHooks.start(true) }
    function cleanup() { ChatTestHooks.stop() }

    function test_emptyTexts() {
        var d = createTemporaryObject(drawerComponent, test)
        compare(find(d, "thread-empty").text, "Say hi 👋")
        verify(find(d, "thread-empty").visible)
        var p = createTemporaryObject(panelComponent, test, { x: 500 })
        compare(find(p, "thread-empty").text, "Chat while you wait 🍿")
        compare(p.width, 360)
        compare(p.height, 400)
    }

    function test_threadRunsNamesAndTimes() {
        var d = createTemporaryObject(drawerComponent, test)
        ChatTestHooks.say("1", 2, "one")
        ChatTestHooks.say("2", 2, "two")
        ChatTestHooks.say("3", 2, "three")
        ChatTestHooks.say("4", 3, "four")
        ChatTestHooks.say("5", 7, "mine a")
        ChatTestHooks.say("6", 7, "mine b")
        var thread = find(d, "chat-thread")
        tryCompare(thread, "count", 6)
        waitForRendering(thread)
        function row(id) { return find(thread, "history-" + id) }
        function shown(item, name) { var f = find(item, name); return f !== null && f.visible }
        verify(shown(row("1"), "bubble-name"))
        verify(shown(row("1"), "bubble-avatar"))
        verify(!shown(row("2"), "bubble-name"))
        verify(!shown(row("2"), "bubble-avatar"))
        verify(!shown(row("1"), "other-time"))
        verify(shown(row("3"), "other-time"))
        verify(shown(row("4"), "bubble-name"))
        verify(shown(row("4"), "other-time"))
        compare(find(row("4"), "bubble-name").text, "Bob")
        verify(!shown(row("5"), "mine-time"))
        verify(shown(row("6"), "mine-time"))
        verify(find(row("6"), "mine-frame").pointed)
        verify(!find(row("5"), "mine-frame").pointed)
        verify(!shown(row("5"), "bubble-name"), "own messages never named")
        // The newest stands at the bottom.
        verify(row("6").mapToItem(thread, 0, 0).y > row("1").mapToItem(thread, 0, 0).y)
        compare(row("3").height - find(row("3"), "other-time").parent.implicitHeight, 10)
        compare(row("2").height - find(row("2"), "other-time").parent.implicitHeight, 2)
    }

    function test_typingLineInTheDrawer() {
        var d = createTemporaryObject(drawerComponent, test)
        var line = find(d, "typing-indicator")
        compare(line.visible, false)
        ChatTestHooks.live("typing", { session_id: "A", user_id: 2 })
        tryCompare(line, "visible", true)
        compare(find(line, "typing-line").text, "Ana is typing")
        ChatTestHooks.live("typing", { session_id: "A", user_id: 3 })
        tryCompare(find(line, "typing-line"), "text", "Ana & Bob are typing")
        ChatTestHooks.say("9", 2, "done")
        tryCompare(find(line, "typing-line"), "text", "Bob is typing")
    }

    function test_escapeInDrawerClosesInPanelLeavesTheField() {
        var d = createTemporaryObject(drawerComponent, test)
        d.focusNode.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(d.closes, 1)
        d.destroy()
        var p = createTemporaryObject(panelComponent, test)
        p.focusNode.forceActiveFocus()
        verify(p.focusNode.activeFocus)
        keyClick(Qt.Key_Escape)
        verify(!p.focusNode.activeFocus)
    }

    function test_drawerSendsAndKeepsTheFocus() {
        var d = createTemporaryObject(drawerComponent, test)
        d.focusNode.forceActiveFocus()
        keyClick("h")
        keyClick("i")
        keyClick(Qt.Key_Return)
        tryCompare(d.focusNode, "text", "")
        tryCompare(d.focusNode, "activeFocus", true)
        var thread = find(d, "chat-thread")
        tryCompare(thread, "count", 1)
        verify(find(thread, "history-sent-1"))
    }

    function test_markupShowsAsTypedAndPackTokensAsPictures() {
        var t = createTemporaryObject(textComponent, test, { text: "<b>hi</b> & <img src=x>" })
        var plain = find(t, "emoji-text-plain")
        verify(plain.visible)
        compare(plain.textFormat, Text.PlainText)
        compare(plain.text, "<b>hi</b> & <img src=x>")
        var mixed = createTemporaryObject(textComponent, test,
                                          { text: "so :popcorn_cat: and :nope: :party_parrot:" })
        verify(find(mixed, "inline-emoji-popcorn_cat-3"))
        verify(find(mixed, "inline-emoji-party_parrot-28"))
        compare(findAll(mixed, "inline-emoji-").length, 2)
        // With the server pack gone the token is text again.
        ChatTestHooks.setServerPack(false)
        tryVerify(function() { return find(mixed, "inline-emoji-party_parrot-28") === null })
        var g = createTemporaryObject(glyphComponent, test, { text: ":xy:" })
        compare(g.item, undefined)
        var known = createTemporaryObject(glyphComponent, test, { text: ":popcorn_cat:" })
        verify(find(known, "custom-emoji-std:popcorn_cat"))
    }

    function test_messageRunsJoinedPerLine() {
        var text = "one two three four five :popcorn_cat: six seven eight nine ten"
        var wide = createTemporaryObject(textComponent, test, { text: text, maxWidth: 1000 })
        waitForRendering(wide)
        compare(findAll(wide, "emoji-text-run").length, 2, "one run each side of the picture")
        verify(find(wide, "inline-emoji-popcorn_cat-24"))
        var one = find(wide, "inline-emoji-popcorn_cat-24")
        compare(one.mapToItem(wide, 0, 0).y, 0, "on the one line")
        // Narrow: more lines, each run within the width, the picture kept.
        var narrow = createTemporaryObject(textComponent, test, { text: text, maxWidth: 90 })
        waitForRendering(narrow)
        var runs = findAll(narrow, "emoji-text-run")
        verify(runs.length > 2, "runs " + runs.length)
        verify(runs.length < 10, "words joined on their lines: " + runs.length)
        var joined = ""
        for (var i = 0; i < runs.length; ++i) {
            verify(runs[i].mapToItem(narrow, 0, 0).x + runs[i].implicitWidth <= 90 + 0.5, runs[i].item.text)
            joined += runs[i].item.text
        }
        // The white space on both sides of the picture stays.
        compare(joined.replace(/\u00a0/g, " "), "one two three four five  six seven eight nine ten")
        verify(narrow.height > wide.height)
        verify(narrow.width <= 90)
        verify(find(narrow, "inline-emoji-popcorn_cat-24"))
    }

    // Near each bottom corner of a 200.8 by 40 bubble: the fill, or (past the
    // 18 px rounding) the page.
    function test_bubbleTailCorner_data() {
        return [
            { tag: "round", pointed: false, tailRight: false, left: false, right: false },
            { tag: "pointed at the left", pointed: true, tailRight: false, left: true, right: false },
            { tag: "pointed at the right", pointed: true, tailRight: true, left: false, right: true },
        ]
    }
    function test_bubbleTailCorner(data) {
        // Off the pixel grid and of no whole width, as a bubble laid out at
        // the right of a row stands: the pieces of a pointed one must still
        // meet without a hairline.
        var f = createTemporaryObject(frameComponent, test,
                                      { pointed: data.pointed, tailRight: data.tailRight, x: 10.4, y: 10.4, width: 200.8 })
        waitForRendering(f)
        var shot = grabImage(f)
        function filled(x, y) {
            // The dark fill over the white page.
            var p = shot.pixel(x, y)
            return p.r < 0.5
        }
        compare(filled(3, 37), data.left, "bottom left")
        compare(filled(197, 37), data.right, "bottom right")
        verify(!filled(3, 2) && !filled(197, 2), "top corners round")
        verify(filled(100, 20) && filled(3, 20), "the fill")
        for (var x = 95; x <= 106; ++x)
            verify(filled(x, 30) && filled(x, 38), "no seam between the pieces at " + x)
    }

    function test_bubblesPopOnlyNewMessages() {
        var early = []
        for (var i = 1; i <= 50; ++i)
            early.push({ id: "" + i, from: 2, text: "m" + i })
        var b = createTemporaryObject(bubblesComponent, test,
                                      { messages: ChatTestHooks.messages(early) })
        compare(findAll(b, "bubble-").length, 0)
        early.push({ id: "51", from: 7, text: "😂😂" })
        early.push({ id: "52", from: 2, text: "😂 ok" })
        b.messages = ChatTestHooks.messages(early)
        var mine = find(b, "bubble-51")
        verify(mine)
        compare(find(mine, "bubble-name").text, "You")
        verify(find(mine, "bubble-large"), "two emoji large, without a bubble")
        verify(find(find(b, "bubble-52"), "bubble-frame"))
        compare(b.enabled, false, "clicks pass to the video")
        b.showRecent = true
        compare(b.controller.shown.length, 4)
    }

    function test_bubbleFills_data() {
        return [
            { tag: "mine, warm", mine: true, left: [0xC2, 0x45, 0x2B], right: [0xB8, 0x28, 0x5F] },
            { tag: "others, dark", mine: false, left: [0x1D, 0x16, 0x18], right: [0x1D, 0x16, 0x18] },
        ]
    }
    function test_bubbleFills(data) {
        var f = createTemporaryObject(frameComponent, test, { mine: data.mine, x: 10, y: 10 })
        waitForRendering(f)
        var shot = grabImage(f)
        // Near the two ends of the middle line, away from the border.
        var samples = [[shot.pixel(12, 20), data.left], [shot.pixel(188, 20), data.right]]
        for (var i = 0; i < samples.length; ++i) {
            var got = samples[i][0], want = samples[i][1]
            fuzzyCompare(got.r * 255, want[0], 40, data.tag + " red")
            fuzzyCompare(got.g * 255, want[1], 40, data.tag + " green")
            fuzzyCompare(got.b * 255, want[2], 40, data.tag + " blue")
        }
    }

    function test_pickerTabsRecentAndFooter() {
        var p = createTemporaryObject(pickerComponent, test)
        compare(find(p, "emoji-tab-0") !== null, true)
        compare(p.tabs[0].name, "Smileys", "no Recent before the first pick")
        compare(p.tabs[p.tabs.length - 1].name, "Ours")
        compare(find(p, "emoji-footer").text, "Smileys · type : for shortcodes")
        mouseClick(find(p, "emoji-tab-2"))
        compare(find(p, "emoji-footer").text, "Movie night · type : for shortcodes")
        var grid = find(p, "emoji-grid")
        waitForRendering(grid)
        var cell = find(grid, "emoji-popcorn")
        mouseMove(cell)
        tryCompare(find(p, "emoji-footer"), "text", ":popcorn:")
        mouseMove(p, p.width / 2, 5)
        tryCompare(find(p, "emoji-footer"), "text", "Movie night · type : for shortcodes")
        mouseClick(cell)
        compare(p.got, ["🍿"])
        compare(p.tabs[0].name, "Recent")
        compare(p.tabs[p.tab].name, "Love & hands", "the position is what is remembered")
        p._tab = 0
        compare(p.tabs[p.tab].name, "Recent")
        tryVerify(function() { return find(grid, "emoji-recent-🍿") !== null })
        // A pack token among the recents: a picture while the pack is there.
        ChatTestHooks.usedEmoji(":party_parrot:")
        tryVerify(function() { return find(grid, "emoji-custom-party_parrot") !== null })
        ChatTestHooks.setServerPack(false)
        tryVerify(function() { return find(grid, "emoji-recent-:party_parrot:") !== null })
        mouseClick(find(grid, "emoji-recent-:party_parrot:"))
        compare(p.got[p.got.length - 1], ":party_parrot:")
        p._tab = 99
        compare(p.tabs[p.tab].name, "Ours", "past the end: the last tab")
    }
}
