import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The player screen as the app's router and page stack show it: a file
// that cannot play gets its message and a way back, a playing one takes
// the keys, and Escape leaves full screen before it leaves the player.
TestCase {
    id: tc
    name: "PlayerScreen"
    width: 900
    height: 600
    visible: true
    when: windowShown

    Component {
        id: appComponent
        OmblaApp {
            width: tc.width
            height: tc.height
        }
    }

    property var app: null
    property var router: null

    function init() {
        PlayerTestHooks.start()
        app = appComponent.createObject(tc)
        verify(app)
        router = app.router
        router.go("/")
        tryVerify(function() { return !app.frame.navigator.busy && topScreen() !== null })
    }
    function cleanup() {
        if (app)
            app.destroy()
        app = null
        wait(0)
        PlayerTestHooks.stop()
    }

    function nav() { return app.frame.navigator }
    function topScreen() {
        var host = nav().currentItem
        if (host && host.navigator !== undefined)
            host = host.navigator ? host.navigator.currentItem : null
        return host ? host.screen : null
    }
    function openPlayer(address) {
        router.push(address)
        tryVerify(function() { return topScreen() && topScreen().objectName === "PlayerScreen" && !nav().busy })
        return topScreen()
    }
    // Whether the item with the keyboard focus lies inside the item.
    function focusInside(item) {
        for (var it = tc.Window.activeFocusItem; it; it = it.parent)
            if (it === item)
                return true
        return false
    }

    function test_aFileThatCannotPlayShowsItsMessageAndGoesBack() {
        var screen = openPlayer("/play/99")
        var failed = findChild(screen, "player-failed")
        verify(failed.visible)
        verify(!findChild(screen, "player-stack").visible)
        var back = findChild(screen, "player-go-back")
        verify(back && back.visible)
        compare(back.label, "Go back")
        var texts = []
        var stack = [failed]
        while (stack.length) {
            var n = stack.pop()
            if (n.text !== undefined && n.visible)
                texts.push(n.text)
            for (var i = 0; i < n.children.length; ++i)
                stack.push(n.children[i])
        }
        verify(texts.indexOf("This video isn't downloaded yet.") >= 0, JSON.stringify(texts))
        compare(PlayerTestHooks.playersMade(), 0, "no player for a file that cannot play")

        verify(focusInside(failed), "the message takes the keys: " + tc.Window.activeFocusItem)
        keyClick(Qt.Key_Escape)
        tryCompare(router, "depth", 1)

        screen = openPlayer("/play/99")
        mouseClick(findChild(screen, "player-go-back"))
        tryCompare(router, "depth", 1)
    }

    function test_thePlayingScreenTakesTheKeysAndEscapeClosesOneThingAtATime() {
        var screen = openPlayer("/play/7")
        var stack = findChild(screen, "player-stack")
        verify(stack.visible)
        verify(!findChild(screen, "player-failed").visible)
        compare(PlayerTestHooks.playersMade(), 1)
        tryVerify(function() { return PlayerTestHooks.fullScreenCalls().length === 1 })
        compare(PlayerTestHooks.fullScreenCalls(), [true])
        // Opened paused; it plays once the duration is known.
        compare(PlayerTestHooks.plays(), 0)
        PlayerTestHooks.reportDuration(120000)
        compare(PlayerTestHooks.plays(), 1)

        verify(focusInside(stack), "the player takes the keys: " + tc.Window.activeFocusItem)
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return PlayerTestHooks.fullScreenCalls().length === 2 })
        compare(PlayerTestHooks.fullScreenCalls(), [true, false])
        wait(50)
        compare(router.depth, 2, "the first Escape only ends full screen")
        compare(topScreen(), screen)

        keyClick(Qt.Key_Escape)
        tryCompare(router, "depth", 1)
        tryVerify(function() { return PlayerTestHooks.lastDisposed() })
        compare(PlayerTestHooks.playersMade(), 1, "one player")
    }
}
