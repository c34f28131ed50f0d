import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The intro host on the virtual clock: it waits for dialogs, and each
// account gets its own tour while a version's what's new shows only once.
TestCase {
    id: tc
    name: "IntroTour"
    width: 900
    height: 600
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        Item {
            width: tc.width
            height: tc.height
            property alias host: host
            IntroHost {
                id: host
                anchors.fill: parent
                navigatorContext: function() { return navigator }
                Item {
                    id: navigator
                    anchors.fill: parent
                }
            }
        }
    }

    Component {
        id: dialogComponent
        Dialog {
            modal: true
            width: 200
            height: 120
            title: "Another dialog"
        }
    }

    property var scene: null

    function init() {
        IntroTestHooks.start()
        scene = sceneComponent.createObject(tc)
        verify(scene)
    }

    function cleanup() {
        if (scene.host.openPopup) {
            scene.host.openPopup.close()
            tryVerify(function() { return scene.host.openPopup === null })
        }
        scene.destroy()
        scene = null
        wait(0)
        IntroTestHooks.stop()
    }

    // Lets Qt finish what the virtual clock started (pop-up transitions).
    function waitOpen(objectName) {
        tryVerify(function() { return scene.host.openPopup !== null && scene.host.openPopup.opened })
        compare(scene.host.openPopup.objectName, objectName)
        return scene.host.openPopup
    }

    function press(popup, key) {
        var button = findChild(popup.contentItem, key)
        verify(button, key)
        mouseClick(button)
    }

    function finishTour(tour) {
        for (var i = 0; i < 3; ++i)
            press(tour, "welcome-tour-next")
        compare(findChild(tour.contentItem, "welcome-tour-next").label, "Let's go")
        press(tour, "welcome-tour-next")
        tryVerify(function() { return scene.host.openPopup === null })
    }

    function test_tourWaitsForAnOpenDialog() {
        var other = dialogComponent.createObject(scene)
        other.open()
        tryVerify(function() { return other.opened })

        IntroTestHooks.signIn(1, 0)
        verify(IntroTestHooks.introBusy())
        IntroTestHooks.advance(1500)
        IntroTestHooks.advance(6000)
        compare(scene.host.openPopup, null, "the tour never opens over another dialog")

        other.close()
        tryVerify(function() { return !other.visible })
        IntroTestHooks.advance(1499)
        compare(scene.host.openPopup, null)
        IntroTestHooks.advance(1)
        var tour = waitOpen("welcome-tour")
        verify(findChild(tour.contentItem, "welcome-tour-page-0").visible)
        other.destroy()
    }

    function test_eachAccountGetsItsOwnTourButWhatsNewOnce() {
        IntroTestHooks.signIn(1, 0)
        IntroTestHooks.advance(1500)
        var first = waitOpen("welcome-tour")
        press(first, "welcome-tour-skip")
        tryVerify(function() { return scene.host.openPopup === null })
        compare(IntroTestHooks.onboarded().length, 1)
        compare(IntroTestHooks.whatsNewSeen(), "1.0.0")
        IntroTestHooks.advance(5000)
        compare(scene.host.openPopup, null, "no what's new right after the tour")

        IntroTestHooks.signIn(2, 3)
        IntroTestHooks.advance(1500)
        var second = waitOpen("welcome-tour")
        finishTour(second)
        compare(IntroTestHooks.onboarded().length, 2)

        // An older account on the same installation: this version's notes
        // were handled already.
        IntroTestHooks.signIn(3, 400)
        IntroTestHooks.advance(5000)
        compare(scene.host.openPopup, null)
        verify(!IntroTestHooks.introBusy())
    }

    function test_whatsNewShowsForTheFirstAccountOnly() {
        IntroTestHooks.signIn(5, 400)
        IntroTestHooks.advance(1500)
        var sheet = waitOpen("whats-new-sheet")
        compare(findChild(sheet.contentItem, "whats-new-title").text, "Ombla 1.0.0")
        compare(IntroTestHooks.whatsNewSeen(), "1.0.0")
        sheet.close()
        tryVerify(function() { return scene.host.openPopup === null })

        IntroTestHooks.signIn(6, 400)
        IntroTestHooks.advance(5000)
        compare(scene.host.openPopup, null)
    }
}
