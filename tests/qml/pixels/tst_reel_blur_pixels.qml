import QtQuick
import QtTest
import Ombla

// The reel's motion blur on a real GL surface: a white bar on black smears
// sideways and not up or down, and the sharp bar under it is hidden while
// the blur shows. (Offscreen there is no GL, so this one runs on the X
// display.)
Item {
    width: 400
    height: 200

    Rectangle {
        id: stage
        width: 400
        height: 200
        color: "black"
        Item {
            id: bar
            anchors.fill: parent
            Rectangle { x: 190; y: 50; width: 20; height: 100; color: "white" }
        }
        TonightReelBlur {
            id: blur
            source: bar
        }
    }

    TestCase {
        name: "ReelBlurPixels"
        when: windowShown

        function test_blurs_along_the_reel_only() {
            blur.sigma = 0
            verify(!blur.visible)
            var sharp = grabImage(stage)
            compare(sharp.red(200, 100), 255)
            compare(sharp.red(220, 100), 0)

            blur.sigma = 10
            verify(blur.visible)
            tryVerify(function() {
                var img = grabImage(stage)
                // 10 px right of the bar's edge: some of the bar.
                var beside = img.red(220, 100)
                // Its middle: diluted, so the sharp bar is not drawn too.
                var middle = img.red(200, 100)
                // 10 px above its top: nothing.
                var above = img.red(200, 40)
                return beside > 20 && beside < 200 && middle > 40 && middle < 220 && above < 16
            }, 3000, "smeared sideways only")
        }
    }
}
