import QtQuick
import QtTest
import Ombla
import OmblaTest

TestCase {
    id: tc
    name: "PhoneScan"
    width: 390
    height: 844
    visible: true
    when: windowShown

    QtObject {
        id: fakeRouter
        property var went: []
        property int pops: 0
        function go(location) { went = went.concat([location]) }
        function canPop() { return true }
        function pop() { pops += 1; return true }
    }

    Component {
        id: screenComponent
        ScanScreen { anchors.fill: parent; router: fakeRouter }
    }

    function cleanup() {
        PhoneTestHooks.stop()
    }

    function findByName(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            var found = findByName(kids[i], name)
            if (found)
                return found
        }
        return null
    }

    function open(failing) {
        PhoneTestHooks.start({ signedIn: false })
        PhoneTestHooks.useTestCamera(failing)
        fakeRouter.pops = 0
        return createTemporaryObject(screenComponent, tc)
    }

    // Real pictures through the real decoder: the web address alone is not
    // ours; beside it, the app link in capitals is taken as it was read.
    function test_picturesThroughTheDecoder() {
        var screen = open(false)
        var state = screen.scanState
        compare(findByName(screen, "scan-message").text,
                "Point at the code on your TV (to sign it in or use this phone as its remote), or at an invite.")
        verify(PhoneTestHooks.showCodes(["https://example.com/ombla"]))
        tryCompare(state, "message", "That isn't a Ombla code.", 10000)
        verify(!state.taken)
        // About five frames a second: a frame right after a decode is dropped.
        PhoneTestHooks.advance(200)
        verify(PhoneTestHooks.showCodes(["https://example.com/", "OMBLA://join?code=ABCD-EFGH&server=https://Home.example/Box"]))
        tryCompare(state, "taken", true, 10000)
        compare(fakeRouter.pops, 1)
        compare(PhoneTestHooks.pendingInvite(), ["ABCD-EFGH", "https://home.example/Box"])
    }

    function test_twoBatchesHandleOneLink() {
        var screen = open(false)
        var state = screen.scanState
        state.detect(["ombla://join?code=ABCD-EFGH"])
        state.detect(["ombla://join?code=WXYZ-2345"])
        compare(fakeRouter.pops, 1)
        compare(PhoneTestHooks.pendingInvite()[0], "ABCD-EFGH")
        // A batch without codes or with a code without text is not ours.
        var other = createTemporaryObject(screenComponent, tc)
        other.scanState.detect([])
        compare(other.scanState.message, "That isn't a Ombla code.")
    }

    function test_noCamera() {
        var screen = open(true)
        tryCompare(findByName(screen, "scan-failure"), "text", "The camera isn't available.")
        verify(findByName(screen, "scan-failure").visible)
        verify(!findByName(screen, "scan-preview").visible)
        mouseClick(findByName(screen, "scan-close"))
        compare(fakeRouter.pops, 1)
    }
}
