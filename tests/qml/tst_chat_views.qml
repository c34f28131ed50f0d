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
        // A row draws its name, avatar, bubble and time itself and says
        // where each stands.
        function has(rect) { return rect.width > 0 && rect.height > 0 }
        verify(row("1").named)
        verify(has(row("1").avatarRect))
        verify(!row("2").named)
        verify(!has(row("2").avatarRect))
        verify(!row("1").timed)
        verify(row("3").timed)
        compare(row("3").time, ChatRules.time(row("3").modelData.message.createdAt))
        verify(row("3").time !== "")
        verify(row("4").named)
        verify(row("4").timed)
        compare(row("4").name, "Bob")
        verify(!row("5").timed)
        verify(row("6").timed)
        verify(row("6").pointed)
        verify(!row("5").pointed)
        verify(row("5").mine && row("6").mine)
        verify(!row("5").named, "own messages never named")
        compare(row("5").name, "")
        // The newest stands at the bottom.
        verify(row("6").mapToItem(thread, 0, 0).y > row("1").mapToItem(thread, 0, 0).y)
        // 10 px under the last of a run (its time), 2 px under the others.
        var time = row("3").timeRect
        compare(row("3").height - (time.y + time.height), 10)
        var frame = row("2").bubbleRect
        compare(row("2").height - (frame.y + frame.height), 2)
        // Under the name, beside the avatar's slot; the avatar's foot on the
        // bubble's; the others' time 42 px from the left.
        var first = row("1").bubbleRect
        var name = row("1").nameRect
        verify(first.y >= name.y + name.height, "the name above the bubble")
        compare(row("1").avatarRect.x, 0)
        compare(row("1").avatarRect.width, 30)
        compare(row("1").avatarRect.y + 30, first.y + first.height)
        compare(first.x, 38)
        compare(time.x, 42)
        // The text 14 px inside the bubble's sides and 9 px under its top.
        compare(row("1").textRect.x, first.x + 14)
        compare(row("1").textRect.y, first.y + 9)
        verify(row("5").bubbleRect.x + row("5").bubbleRect.width <= row("5").width - 8 + 0.01,
               "own messages at the right")
        verify(row("6").timeRect.x + row("6").timeRect.width <= row("6").width - 8 + 0.01,
               "their time at the right")
    }

    // A row paints its bubble in pieces that meet on pixel edges: the warm
    // fill runs through the seams without a hairline, the corners are
    // round, and only the last of a run of own messages has its bottom
    // right corner pointed.
    function test_threadRowPaintsItsBubble() {
        var d = createTemporaryObject(drawerComponent, test)
        ChatTestHooks.say("1", 7, "first of mine, long enough to make a wide bubble")
        ChatTestHooks.say("2", 7, "and the last of mine")
        var thread = find(d, "chat-thread")
        tryCompare(thread, "count", 2)
        waitForRendering(thread)
        var shot = grabImage(d)
        // The warm fill, or the white text over it; the near black drawer
        // shows through a hairline or past a round corner.
        function warm(row, x, y) {
            var at = row.mapToItem(d, x, y)
            return shot.pixel(Math.floor(at.x), Math.floor(at.y)).r > 0.55
        }
        var rows = [find(thread, "history-1"), find(thread, "history-2")]
        for (var i = 0; i < rows.length; ++i) {
            var row = rows[i]
            var b = row.bubbleRect
            verify(b.width > 60 && b.height > 30, "a bubble " + b)
            // Across the seams of the rounded ends' strips and corner pieces.
            // The pixels on both sides of each seam, 18 px (the radius) in.
            for (var x = b.x + 2; x < b.x + b.width - 2; ++x) {
                verify(warm(row, x, b.y + b.height / 2), "the middle at " + x)
                for (var side = -0.5; side <= 0.5; ++side) {
                    verify(warm(row, x, b.y + 18 + side), "the top strip's seam at " + x)
                    verify(warm(row, x, b.y + b.height - 18 + side), "the bottom strip's seam at " + x)
                }
            }
            for (var y = b.y + 3; y < b.y + b.height - 3; ++y) {
                for (var across = -0.5; across <= 0.5; ++across) {
                    verify(warm(row, b.x + 18 + across, y), "the left pieces' seam at " + y)
                    verify(warm(row, b.x + b.width - 18 + across, y), "the right pieces' seam at " + y)
                }
            }
            verify(!warm(row, b.x + 1.5, b.y + 1.5), "top left round")
            verify(!warm(row, b.x + b.width - 1.5, b.y + 1.5), "top right round")
            verify(!warm(row, b.x + 1.5, b.y + b.height - 1.5), "bottom left round")
            compare(warm(row, b.x + b.width - 2.5, b.y + b.height - 2.5), row.pointed,
                    "the tail corner pointed only under the last of the run")
        }
        verify(rows[1].pointed && !rows[0].pointed)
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

    // The thread makes its scroll bar only once it may show: the first
    // time the pointer comes over the list, or the list moves. Made during
    // that first movement, the bar shows for it.
    function test_scrollBarComesWhenItMayShow_data() {
        return [{ tag: "pointer" }, { tag: "wheel" }]
    }
    function test_scrollBarComesWhenItMayShow(data) {
        // The pointer away from where the drawer comes.
        mouseMove(test, test.width - 2, test.height - 2)
        var d = createTemporaryObject(drawerComponent, test)
        for (var i = 1; i <= 40; ++i)
            ChatTestHooks.say(String(i), 2 + i % 2, "line " + i)
        var thread = find(d, "chat-thread")
        tryCompare(thread, "count", 40)
        waitForRendering(thread)
        compare(thread.ScrollBar.vertical, null)
        if (data.tag === "pointer") {
            mouseMove(thread, thread.width / 2, thread.height / 2)
            var bar = thread.ScrollBar.vertical
            verify(bar)
            compare(bar.active, false)
            verify(bar.size > 0 && bar.size < 1, "it follows the list")
            return
        }
        mouseWheel(thread, thread.width / 2, thread.height / 2, 0, 120)
        tryVerify(function() { return thread.movingVertically }, 2000, "the wheel moves the list")
        var made = thread.ScrollBar.vertical
        verify(made)
        compare(made.active, true)
        tryCompare(thread, "moving", false)
        tryCompare(made, "active", false)
    }

    // The header's and the composer's buttons tie their tooltips on the
    // first hover.
    function test_buttonTooltipsOnHover_data() {
        return [{ tag: "close", name: "chat-drawer-close", text: "Close", delay: 500 },
                { tag: "emoji", name: "emoji-button", text: "Emoji" },
                { tag: "send", name: "chat-send", text: "Send (Enter)" }]
    }
    function test_buttonTooltipsOnHover(data) {
        var d = createTemporaryObject(drawerComponent, test)
        var button = find(d, data.name)
        mouseMove(button, button.width / 2, button.height / 2)
        tryCompare(button.ToolTip, "text", data.text)
        if (data.delay) {
            // A delayed tooltip does not open under the test's window.
            compare(button.ToolTip.delay, data.delay)
            return
        }
        tryCompare(button.ToolTip, "visible", true)
        mouseMove(d, 5, d.height / 2)
        tryCompare(button.ToolTip, "visible", false)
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

    // The text item must wrap where the layout did, or the pictures would
    // stand over words.
    function test_messageTextWrapsWhereItsLayoutDid_data() {
        return [ { tag: "wide", width: 1000 }, { tag: "narrow", width: 90 },
                 { tag: "medium", width: 140 }, { tag: "bubble", width: 222 } ]
    }
    function test_messageTextWrapsWhereItsLayoutDid(data) {
        var text = "one two three four five :popcorn_cat: six seven eight nine ten :couch: eleven"
        var t = createTemporaryObject(textComponent, test, { text: text, maxWidth: data.width })
        waitForRendering(t)
        var run = find(t, "emoji-text-run")
        verify(run, "laid out")
        compare(run.text.replace(/\u00a0/g, ""), "one two three four five  six seven eight nine ten  eleven")
        compare(run.lineCount, t.layout.lineCount)
        compare(t.height, run.contentHeight)
        verify(t.width <= data.width)
        var pictures = findAll(t, "inline-emoji-")
        compare(pictures.length, 2)
        for (var i = 0; i < pictures.length; ++i) {
            verify(pictures[i].x >= -1 && pictures[i].x + pictures[i].width <= data.width + 3, pictures[i].objectName)
            verify(pictures[i].y + pictures[i].height <= t.height + 0.5, pictures[i].objectName)
        }
        if (data.width === 1000)
            compare(t.layout.lineCount, 1)
        else
            verify(t.layout.lineCount > 1)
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
