import QtQuick
import QtTest
import Ombla
import OmblaTest

// Pictures of the reaction views at 1440x900 for review (not part of the
// suite): run qml_tests -input on this file with OMBLA_SHOTS_DIR set; a
// picture named backdrop-frame.png in that folder stands in for the video.
TestCase {
    id: tc
    name: "ReactionShots"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    readonly property string dir: ShotHooks.dir()

    Rectangle { anchors.fill: parent; color: "#FF1A1D24" }
    Image {
        anchors.fill: parent
        source: "file://" + tc.dir + "/backdrop-frame.png"
        fillMode: Image.PreserveAspectCrop
    }

    function save(file) {
        wait(100)
        var img = grabImage(tc)
        img.save(dir + "/" + file)
    }

    Component {
        id: trayComponent
        ReactionTray {
            emoji: ["🔥", "😂", "😮", "😍", "👏", "😢", "🎉", "💯"]
        }
    }
    Component { id: gridComponent; SoundboardGrid {} }
    Component {
        id: viewComponent
        BigReactionView {
            width: tc.width
            height: tc.height
            emoji: "🎉"
            name: "Ana"
        }
    }

    function test_tray() {
        var tray = createTemporaryObject(trayComponent, tc)
        tray.x = tc.width - tray.width - 28
        tray.y = tc.height - tray.height - 104
        tryCompare(tray, "c", 1, 3000)
        save("reaction-tray.png")
    }

    function test_confetti_mid_run() {
        var view = createTemporaryObject(viewComponent, tc, { kind: "confetti" })
        tryVerify(function() { return view.v >= 0.35 }, 5000)
        save("big-confetti.png")
    }

    function test_hearts_and_calm() {
        var hearts = createTemporaryObject(viewComponent, tc, { kind: "hearts" })
        tryVerify(function() { return hearts.v >= 0.45 }, 5000)
        save("big-hearts.png")
        hearts.destroy()
        var calm = createTemporaryObject(viewComponent, tc, { kind: "spotlight", calm: true })
        tryVerify(function() { return calm.v >= 0.3 }, 5000)
        save("big-spotlight-calm.png")
    }

    function test_soundboard_panel() {
        var grid = createTemporaryObject(gridComponent, tc)
        grid.x = tc.width - grid.width - 28
        grid.y = tc.height - grid.height - 104
        save("soundboard-panel.png")
    }
}
