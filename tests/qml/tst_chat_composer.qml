import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: test
    name: "ChatComposer"
    when: windowShown
    visible: true
    width: 800
    height: 600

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

    Component {
        id: composerComponent
        ChatComposer {
            property int closes: 0
            x: 20
            y: 500
            width: 600
            hint: "Say something…"
            onClose: closes++
        }
    }

    function init() { ChatTestHooks.start() }
    function cleanup() { ChatTestHooks.stop() }

    function open(closeAfterSend) {
        var c = createTemporaryObject(composerComponent, test, { closeAfterSend: !!closeAfterSend })
        c.focusNode.forceActiveFocus()
        tryCompare(c.focusNode, "activeFocus", true)
        return c
    }
    function type(text) {
        for (var i = 0; i < text.length; ++i)
            keyClick(text[i])
    }

    function test_shortCodesBecomeEmojiAndPackCodesStay() {
        var c = open()
        type("see you :joy:")
        tryCompare(c.suggestions, "open", false, 2000, "a closing colon ends the query")
        keyClick(Qt.Key_Return)
        tryCompare(c.focusNode, "text", "")
        compare(ChatTestHooks.lastSent(), "see you 😂")
        tryCompare(c.focusNode, "activeFocus", true)
        type(":popcorn_cat: hi")
        tryCompare(c.suggestions, "open", false)
        keyClick(Qt.Key_Return)
        tryCompare(c.focusNode, "text", "")
        compare(ChatTestHooks.lastSent(), ":popcorn_cat: hi")
        compare(ChatTestHooks.count("chat_send"), 2)
    }

    function test_emptyEnter_data() {
        return [{ tag: "drawer", quick: false, closes: 0 }, { tag: "quick composer", quick: true, closes: 1 }]
    }
    function test_emptyEnter(data) {
        var c = open(data.quick)
        type("   ")
        keyClick(Qt.Key_Return)
        compare(ChatTestHooks.count("chat_send"), 0)
        compare(c.closes, data.closes)
        compare(c.focusNode.text, "   ")
    }

    function test_quickComposerClosesAfterASend() {
        var c = open(true)
        type("hi")
        keyClick(Qt.Key_Return)
        tryCompare(c, "closes", 1)
        compare(ChatTestHooks.lastSent(), "hi")
    }

    function test_failuresKeepTheText_data() {
        return [
            { tag: "429", status: 429, sentence: "Slow down a little 🙂" },
            { tag: "offline", status: 0, sentence: "Couldn't send: you're offline." },
            { tag: "500", status: 500, sentence: "Couldn't send that message." },
        ]
    }
    function test_failuresKeepTheText(data) {
        var c = open()
        type("hello")
        ChatTestHooks.failNextSend(data.status)
        keyClick(Qt.Key_Return)
        tryCompare(c, "error", data.sentence)
        compare(c.focusNode.text, "hello")
        verify(find(c, "chat-error").visible)
        tryCompare(c.focusNode, "activeFocus", true)
        type("!")
        compare(c.error, "", "an edit removes the sentence")
    }

    function test_threeHundredEmojiFitButAreRefused() {
        var c = open()
        var many = ""
        for (var i = 0; i < 300; ++i)
            many += "😂"
        c.focusNode.text = many
        keyClick(Qt.Key_Return)
        tryCompare(c, "error", "Messages can be up to 500 characters.")
        compare(ChatTestHooks.count("chat_send"), 0)
        compare(c.focusNode.text, many)
        // What the user sees is held to 500: the 501st emoji does not go in.
        c.focusNode.text = many + many.slice(0, 400)
        c.focusNode.cursorPosition = c.focusNode.text.length
        type("a")
        compare(c.focusNode.text.length, 1000, "500 emoji of two units, nothing more")
    }

    function test_escapeOrder() {
        var c = open()
        mouseClick(find(c, "emoji-button"))
        compare(c.pickerOpen, true)
        tryCompare(c.focusNode, "activeFocus", true)
        type(" :hea")
        tryCompare(c.suggestions, "open", true)
        keyClick(Qt.Key_Escape)
        compare(c.suggestions.open, false, "first the suggestions")
        compare(c.pickerOpen, true)
        keyClick(Qt.Key_Escape)
        compare(c.pickerOpen, false, "then the picker")
        compare(c.closes, 0)
        keyClick(Qt.Key_Escape)
        compare(c.closes, 1, "then close")
    }

    function test_suggestionKeys() {
        var c = open()
        type("hi :pop")
        tryCompare(c.suggestions, "open", true)
        compare(c.suggestions.controller.items[0].code, "popcorn_cat")
        // The box is as large as its rows, so its dark fill lies behind them.
        // Its rows are placed on the frame after the list narrows (":p" had
        // more than ":pop"), so the box settles to them then.
        var box = c.suggestions.box
        tryCompare(box, "height", 8 + 32 * c.suggestions.controller.items.length)
        verify(box.width >= 220, "width " + box.width)
        keyClick(Qt.Key_Up)
        compare(c.suggestions.controller.selected, c.suggestions.controller.items.length - 1)
        keyClick(Qt.Key_Down)
        compare(c.suggestions.controller.selected, 0)
        keyClick(Qt.Key_Return)
        compare(c.focusNode.text, "hi :popcorn_cat: ")
        compare(c.focusNode.cursorPosition, 17)
        compare(ChatTestHooks.count("chat_send"), 0, "Enter picked, nothing sent")
        tryCompare(c.suggestions, "open", false)
        keyClick(Qt.Key_Return)
        tryCompare(c.focusNode, "text", "")
        compare(ChatTestHooks.lastSent(), "hi :popcorn_cat:")
    }

    function test_pickingTwoEmojiAtTheCaret() {
        var c = open()
        type("ab")
        c.focusNode.cursorPosition = 1
        mouseClick(find(c, "emoji-button"))
        var picker = find(c, "emoji-picker")
        verify(picker)
        var grid = find(picker, "emoji-grid")
        tryVerify(function() { return find(grid, "emoji-smiley") !== null })
        mouseClick(find(grid, "emoji-grinning"))
        // The first pick adds the Recent tab in front, which now shows.
        tryVerify(function() { return find(grid, "emoji-recent-😀") !== null })
        mouseClick(find(grid, "emoji-recent-😀"))
        compare(c.focusNode.text, "a😀😀b")
        compare(c.focusNode.cursorPosition, 5)
        compare(c.pickerOpen, true, "the picker stays open")
        verify(c.focusNode.activeFocus)
        compare(ChatTestHooks.count("typing"), 1, "only the typed characters signal")
    }

    function test_enterWhileSendingSendsNothing() {
        var c = open()
        ChatTestHooks.holdSends()
        type("one")
        tryCompare(c.suggestions, "open", false)
        keyClick(Qt.Key_Return)
        compare(c.sending, true)
        compare(find(c, "chat-send").enabled, false)
        compare(c.focusNode.activeFocus, false)
        keyClick(Qt.Key_Return)
        mouseClick(find(c, "chat-send"))
        compare(ChatTestHooks.count("chat_send"), 1)
        ChatTestHooks.releaseSends()
        tryCompare(c, "sending", false)
        compare(c.focusNode.text, "")
        tryCompare(c.focusNode, "activeFocus", true)
        compare(ChatTestHooks.messageCount(), 1)
    }

    function test_answerAfterTheComposerWentIsDropped() {
        var c = open()
        ChatTestHooks.holdSends()
        type("bye")
        keyClick(Qt.Key_Return)
        var life = c._life
        c.destroy()
        tryVerify(function() { return life.gone }, 2000)
        ChatTestHooks.releaseSends()
        tryVerify(function() { return ChatTestHooks.messageCount() === 1 }, 2000)
    }
}
