import QtQuick
import QtTest
import Ombla
import OmblaTest

// The remote screen driven as a user does: keys on the key area reach the
// chosen TV, keys typed into a field do not, the typing field sends its text
// once typing pauses, the mini player's buttons follow the TV's report, and
// a code submitted by Enter and by the button at once pairs once. The title
// page's TV button plays its file on the TV picked and says how that went.
TestCase {
    id: test
    name: "RemoteScreen"
    when: windowShown
    visible: true
    width: 1440
    height: 900

    Component {
        id: screenMaker
        RemoteScreen { width: test.width; height: test.height }
    }

    Component {
        id: pageMaker
        Item {
            width: test.width
            height: test.height
            property alias snackHost: snacks
            property alias button: tvButton
            PlayOnTvButton {
                id: tvButton
                x: 100
                y: 100
                file: ({ id: 9 })
            }
            SnackHost { id: snacks }
        }
    }

    readonly property var den: ({ pairingId: 1, deviceId: 40, name: "Den TV", online: true })
    readonly property var bedroom: ({ pairingId: 2, deviceId: 41, name: "Bedroom", online: false })

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        // data also holds the popups, which are no item's children.
        var kids = item.data || item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var found = find(kids[i], name)
            if (found)
                return found
        }
        if (item.contentItem && item.contentItem !== item)
            return find(item.contentItem, name)
        return null
    }
    function open(tvs) {
        RemoteTestHooks.start(tvs)
        var screen = createTemporaryObject(screenMaker, test)
        verify(screen)
        waitForRendering(screen)
        return screen
    }
    function sent() {
        return RemoteTestHooks.commands().map(function(c) {
            return c.tv + ":" + JSON.stringify(c.command)
        })
    }
    function cleanup() {
        RemoteTestHooks.stop()
    }

    function test_keysReachTheChosenTvButNotFromAField() {
        var screen = open([bedroom, den])
        compare(find(screen, "remote-tv-40").selected, true, "the online TV is chosen")
        compare(find(screen, "remote-tv-41").children[0].text, "Bedroom (off)")
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        tryCompare(RemoteTestHooks.commands(), "length", 3)
        compare(sent(), ['40:{"action":"nav","dir":"up"}',
                         '40:{"action":"nav","dir":"select"}',
                         '40:{"action":"toggle"}'])

        var typing = find(screen, "remote-type")
        mouseClick(typing)
        verify(typing.activeFocus)
        keyClick(Qt.Key_A)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Left)
        keyClick(Qt.Key_B)
        compare(typing.text, "ab ")
        RemoteTestHooks.advance(249)
        wait(20)
        compare(RemoteTestHooks.commands().length, 3, "no keys from the field, no text before the pause")
        RemoteTestHooks.advance(1)
        tryCompare(RemoteTestHooks.commands(), "length", 4)
        compare(sent()[3], '40:{"action":"text","value":"ab "}')

        mouseClick(find(screen, "remote-tv-41"))
        tryCompare(find(screen, "remote-tv-41"), "selected", true)
        mouseClick(find(screen, "remote-down"))
        tryCompare(RemoteTestHooks.commands(), "length", 5)
        compare(sent()[4], '41:{"action":"nav","dir":"down"}', "the pad drives the TV picked")
        keyClick(Qt.Key_Left)
        tryCompare(RemoteTestHooks.commands(), "length", 6)
        compare(sent()[5], '41:{"action":"nav","dir":"left"}', "and takes the keys back from the field")
    }

    function test_miniPlayerFollowsTheReport() {
        var screen = open([den])
        compare(find(screen, "remote-mini-line").text, "Waiting to hear from the TV\u2026")
        RemoteTestHooks.live("remote_state", {
            tv: { device_id: 40 },
            screen: "player",
            profile: { id: 1, name: "Olive" },
            now_playing: { title: "Blade Runner", subtitle: "1982" },
            position_s: 600, duration_s: 3600, paused: false
        })
        tryCompare(find(screen, "remote-mini-title"), "visible", true)
        compare(find(screen, "remote-mini-title").text, "Blade Runner")
        compare(find(screen, "remote-mini-time").text, "10:00 / 1:00:00")
        waitForRendering(screen)
        compare(find(screen, "remote-toggle").tooltip, "Pause")
        mouseClick(find(screen, "remote-toggle"))
        tryCompare(RemoteTestHooks.commands(), "length", 1)
        compare(sent()[0], '40:{"action":"toggle"}')

        RemoteTestHooks.live("remote_state", {
            tv: { device_id: 40 }, screen: "home", profile: { id: 1, name: "Olive" },
            now_playing: null
        })
        tryCompare(find(screen, "remote-mini-line"), "text", "On the TV: Olive, home")
        compare(find(screen, "remote-mini-title").visible, false)

        RemoteTestHooks.setDelivered(false)
        mouseClick(find(screen, "remote-home"))
        tryCompare(find(screen, "remote-error"), "text", "The TV is off or not in TV mode right now.")
    }

    function test_codeSubmittedTwicePairsOnce() {
        var screen = open([])
        compare(find(screen, "remote-pad").visible, false)
        compare(find(screen, "remote-heading").text, "Pair with a TV")
        RemoteTestHooks.answerPairing({ pairingId: 5, deviceId: 42, name: "Loft", online: true }, 500)
        var code = find(screen, "remote-code")
        mouseClick(code)
        keyClick(Qt.Key_1); keyClick(Qt.Key_2); keyClick(Qt.Key_3)
        keyClick(Qt.Key_4); keyClick(Qt.Key_5); keyClick(Qt.Key_6)
        keyClick(Qt.Key_Return)
        mouseClick(find(screen, "remote-pair"))
        keyClick(Qt.Key_Return)
        tryCompare(screen.remoteState, "pairing", true)
        compare(RemoteTestHooks.pairCodes(), ["123456"])
        compare(find(screen, "remote-pair").label, "Pairing\u2026")
        RemoteTestHooks.advance(500)
        tryCompare(screen.remoteState, "pairing", false)
        compare(RemoteTestHooks.pairCodes(), ["123456"], "one request however often submitted")
        compare(code.text, "", "the field empties once paired")
        keyClick(Qt.Key_Down)
        tryCompare(RemoteTestHooks.commands(), "length", 1)
        compare(sent()[0], '42:{"action":"nav","dir":"down"}', "the keys go to the new TV at once")

        RemoteTestHooks.answerPairing({}, 0)
        mouseClick(code)
        keyClick(Qt.Key_9)
        keyClick(Qt.Key_Return)
        tryVerify(function() { return find(screen, "remote-error").text !== "" })
        compare(code.text, "9", "a failed code stays to be mended")
    }

    function test_playOnTvFromTheTitlePage() {
        RemoteTestHooks.start([])
        var page = createTemporaryObject(pageMaker, test)
        compare(page.button.visible, false, "no paired TV, no button")
        RemoteTestHooks.setTvs([den, bedroom])
        tryCompare(page.button, "visible", true)
        mouseClick(find(page.button, "play-on-tv"))
        var menu = find(page.button, "play-on-tv-menu")
        tryCompare(menu, "opened", true)
        compare(menu.itemAt(0).text, "Den TV")
        compare(menu.itemAt(1).text, "Bedroom (off)")
        menu.itemAt(0).triggered()
        tryCompare(RemoteTestHooks.commands(), "length", 1)
        compare(sent()[0], '40:{"action":"play","media_file_id":9}')
        tryCompare(page.snackHost, "visible", true)
        compare(page.snackHost.text, "Playing on Den TV")

        RemoteTestHooks.setDelivered(false)
        mouseClick(find(page.button, "play-on-tv"))
        tryCompare(menu, "opened", true)
        menu.itemAt(1).triggered()
        tryCompare(RemoteTestHooks.commands(), "length", 2)
        compare(sent()[1], '41:{"action":"play","media_file_id":9}')
        tryCompare(page.snackHost, "text", "Bedroom is off or not in TV mode right now.")
    }
}
