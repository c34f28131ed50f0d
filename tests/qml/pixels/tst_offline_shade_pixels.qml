import QtQuick
import QtTest
import Ombla
import OmblaTest

// The offline shade's shader on a real GL surface: fully shaded, a pure
// red keeps 15 % of its colour at half its brightness. (Offscreen there is
// no GL, so this one runs on the X display.)
Item {
    width: 200
    height: 200
    Component {
        id: shadeOverRed
        OfflineShade {
            width: 100
            height: 100
            titleId: 1
            Rectangle { anchors.fill: parent; color: "red" }
        }
    }
    TestCase {
        name: "OfflineShadePixels"
        when: windowShown

        function test_fullShadeMatrix() {
            CardTestHooks.start()
            var shade = createTemporaryObject(shadeOverRed, parent)
            var clear = grabImage(shade)
            compare([clear.red(50, 50), clear.green(50, 50), clear.blue(50, 50)], [255, 0, 0])
            CardTestHooks.setOnline(false)
            tryVerify(function() { return shade.strength === 1 }, 3000)
            // (0.2126 × 0.85 + 0.15) × 0.5 of red, 0.2126 × 0.85 × 0.5 of the others.
            tryVerify(function() {
                var img = grabImage(shade)
                return Math.abs(img.red(50, 50) - 42) <= 2 && Math.abs(img.green(50, 50) - 23) <= 2
                       && Math.abs(img.blue(50, 50) - 23) <= 2
            }, 2000, "the shaded pixel")
            CardTestHooks.stop()
        }
    }
}
