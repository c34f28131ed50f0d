import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The travel settings section, its LAN share switches, the trip pill and
// the play-from-box button over a fake box link: the box row's sentences,
// the section without a pass, the connections switch while sharing is off,
// the add-address flow's snack bar, when the pill and the button show and
// the button's tooltip on both sides of 40 Mbit/s.
TestCase {
    id: tc
    name: "TravelSettings"
    width: 1000
    height: 900
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        Item {
            id: scene
            width: tc.width
            height: tc.height
            property alias section: section
            property alias pill: pill
            property alias button: button
            property alias snack: snack
            property Item snackHost: snack
            property var pushed: []
            property var went: []
            // What the views reach for by name up their parents.
            property QtObject router: QtObject {
                function push(location) { scene.pushed.push(location) }
            }
            Column {
                width: 700
                TravelSettings { id: section; width: 700; page: scene }
                OnTripPill { id: pill; onNavigate: function(location) { scene.went.push(location) } }
                PlayFromBoxButton {
                    id: button
                    detail: TripLinkTestHooks.titleDetail(3)
                    file: TripLinkTestHooks.mediaFile(102, 6e9, 1000)
                }
            }
            SettingsSnack { id: snack }
        }
    }

    property var scene: null

    function cleanup() {
        if (scene) {
            scene.destroy()
            scene = null
        }
        wait(0)
        TripLinkTestHooks.stop()
    }
    function makeScene(caps) {
        TripLinkTestHooks.start(caps === undefined ? ["peers.v1"] : caps)
        scene = sceneComponent.createObject(tc)
        verify(scene)
    }
    function item(name) {
        var found = findChild(scene, name)
        verify(found, name)
        return found
    }
    // Dialogs live on the window's overlay, their contents under contentItem.
    function floating(name) { return findShown(Overlay.overlay, name) }
    function findShown(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible)
            return item
        var kids = item.children
        var inKids = false
        for (var i = 0; i < kids.length; ++i) {
            inKids = inKids || kids[i] === item.contentItem
            var found = findShown(kids[i], name)
            if (found)
                return found
        }
        if (item.contentItem && !inKids)
            return findShown(item.contentItem, name)
        return null
    }
    function nearby(extra) {
        var link = { pass: true, reachable: true, token: true, url: "https://10.0.0.7:8443", lan: true }
        for (var k in extra)
            link[k] = extra[k]
        return link
    }

    function test_statusSentences() {
        makeScene()
        var rows = [
            [nearby({ away: true }), "On the trip: this app is using the box."],
            [nearby({ away: true, preferHome: true }), "Nearby. You chose to use home instead."],
            [nearby({}), "Nearby and ready. Ombla switches to it when the trip starts."],
            [{ pass: true, reachable: false }, "Not nearby right now."],
            [{ pass: true, reachable: true }, "Nearby, signing in…"],
            [{ pass: true, reachable: true, error: "This trip pass isn't valid on this box." },
             "This trip pass isn't valid on this box."],
        ]
        for (var i = 0; i < rows.length; ++i) {
            TripLinkTestHooks.setLink(rows[i][0])
            var status = item("travel-box-status")
            compare(status.title, "Blue Box for Lake")
            compare(status.subtitle.split("\n")[0], rows[i][1], JSON.stringify(rows[i][0]))
        }
        TripLinkTestHooks.setLink(nearby({}))
        compare(item("travel-box-status").subtitle,
                "Nearby and ready. Ombla switches to it when the trip starts.\nhttps://10.0.0.7:8443")
        compare(item("travel-box-status").iconColor, Qt.color("#FF6FF0D2"))
        TripLinkTestHooks.setLink({ pass: true, reachable: false, url: "https://10.0.0.7:8443" })
        compare(item("travel-box-status").subtitle, "Not nearby right now.",
                "no address while the box is away")
        compare(item("travel-box-status").iconColor, Qt.color("#FFB8AFAA"))

        // "Use home instead" follows and sets the link.
        TripLinkTestHooks.setLink(nearby({ away: true }))
        var home = findChild(item("prefer-home"), "prefer-home-switch")
        verify(!home.checked)
        waitForRendering(scene)
        mouseClick(home)
        verify(TripLinkTestHooks.preferHome())
        tryCompare(item("travel-box-status"), "subtitle",
                   "Nearby. You chose to use home instead.\nhttps://10.0.0.7:8443")
    }

    function test_withoutAPassOnlyDevicesAndTheShare() {
        makeScene()
        verify(!item("travel-box-status").visible)
        verify(!item("prefer-home").visible)
        verify(!item("travel-add-address").visible)
        verify(item("approve-device").visible)
        compare(item("approve-device").title, "Sign in another device")
        verify(item("lan-share").visible)
        verify(item("lan-share-connections").visible)
        cleanup()
        makeScene([])
        verify(item("approve-device").visible)
        verify(!findChild(scene, "lan-share"), "no share switches without peers.v1")
    }

    function test_connectionsSwitchNeedsTheShareAndKeepsItsPosition() {
        makeScene()
        var share = findChild(item("lan-share"), "lan-share-switch")
        var connections = findChild(item("lan-share-connections"), "lan-share-connections-switch")
        verify(share.checked, "on without a file")
        verify(!connections.checked)
        verify(connections.enabled)
        mouseClick(connections)
        verify(connections.checked)
        tryVerify(function() {
            return TripLinkTestHooks.lanShareFile() === '{"enabled":true,"connections":true}'
        })
        mouseClick(share)
        verify(!share.checked)
        verify(!connections.enabled)
        verify(connections.checked, "keeps its position while disabled")
        tryVerify(function() {
            return TripLinkTestHooks.lanShareFile() === '{"enabled":false,"connections":true}'
        })
        mouseClick(connections)
        verify(connections.checked, "a disabled switch does not move")
    }

    function test_addingAnAddressThatIsNoAddress() {
        makeScene()
        TripLinkTestHooks.setLink({ pass: true, reachable: false })
        waitForRendering(scene)
        mouseClick(item("travel-add-address"))
        var field = null
        tryVerify(function() { field = floating("box-manual-address"); return field !== null })
        compare(field.placeholderText, "192.168.8.20:8443")
        tryVerify(function() { return field.activeFocus })
        field.text = "://"
        keyClick(Qt.Key_Return)
        tryCompare(scene.snack, "text", "That address doesn't look right.")
        verify(scene.snack.visible)

        // Cancel asks nothing and says nothing.
        scene.snack.visible = false
        mouseClick(item("travel-add-address"))
        tryVerify(function() { return floating("box-address-cancel") !== null })
        mouseClick(floating("box-address-cancel"))
        tryVerify(function() { return floating("box-manual-address") === null })
        wait(50)
        verify(!scene.snack.visible)
    }

    function test_thePillShowsOnlyOnTheTrip() {
        makeScene()
        verify(!scene.pill.visible)
        compare(scene.pill.width, 0)
        TripLinkTestHooks.setLink(nearby({ away: true }))
        verify(scene.pill.visible)
        compare(item("on-trip-pill-label").text, "On the trip: Blue Box")
        compare(item("on-trip-pill-label").font.bold, true)
        mouseClick(scene.pill)
        compare(scene.went, ["/settings#travel"])
        TripLinkTestHooks.setLink(nearby({ away: true, preferHome: true }))
        verify(!scene.pill.visible, "home chosen")
        TripLinkTestHooks.setLink(nearby({ away: true, boxName: "Van" }))
        compare(item("on-trip-pill-label").text, "On the trip: Van")
    }

    function test_theButtonsThreeConditions() {
        makeScene()
        TripLinkTestHooks.setBoxHolds([102])
        verify(!scene.button.visible, "no link")
        // Reached at its address on its own network while the trip is still
        // planned: the button, but no pill.
        TripLinkTestHooks.setLink(nearby({}))
        tryVerify(function() { return scene.button.visible })
        verify(!scene.pill.visible)
        TripLinkTestHooks.setLink(nearby({ lan: false }))
        verify(!scene.button.visible, "not on the box's network")
        TripLinkTestHooks.setLink(nearby({ token: false }))
        verify(!scene.button.visible, "not signed in to the box")
        TripLinkTestHooks.setLink(nearby({}))
        tryVerify(function() { return scene.button.visible })
        TripLinkTestHooks.setBoxHolds([])
        TripLinkTestHooks.setBoxHolds([101])
        tryVerify(function() { return !scene.button.visible }, 2000, "the box lacks it")
        TripLinkTestHooks.setBoxHolds([102])
        tryVerify(function() { return scene.button.visible })
        TripLinkTestHooks.setDownloaded(102)
        tryVerify(function() { return !scene.button.visible }, 2000, "downloaded here")
    }

    function test_theButtonsTooltipAndPress() {
        makeScene()
        TripLinkTestHooks.setBoxHolds([102, 103])
        TripLinkTestHooks.setLink(nearby({}))
        tryVerify(function() { return scene.button.visible })
        var face = item("play-from-box")
        compare(face.label, "Play from the box")
        compare(face.icon, "cast_connected")
        compare(face.ToolTip.text, "Plays from the box; download for the smoothest picture",
                "6 GB over 1000 s is 48 Mbit/s")
        scene.button.file = TripLinkTestHooks.mediaFile(103, 4e9, 1000)
        tryVerify(function() { return scene.button.visible })
        compare(item("play-from-box").ToolTip.text, "Plays straight from Blue Box",
                "4 GB over 1000 s is 32 Mbit/s")
        mouseClick(item("play-from-box"))
        compare(scene.pushed, ["/play/103"])
        verify(TripLinkTestHooks.boxStreamPath(103).indexOf("http://127.0.0.1:") === 0)
        verify(/\/files\/103$/.test(TripLinkTestHooks.boxStreamPath(103)))
    }
}
