import QtQuick
import QtTest
import Ombla

// The chat bubble's shape on a real GL surface: one mesh that only GL
// draws (offscreen, Qt's software renderer leaves it out), so these run on
// the X display.
TestCase {
    id: test
    name: "ChatBubblePixels"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Rectangle {
        id: page
        width: 400
        height: 200
        color: "white"
    }
    Component { id: frameComponent; ChatBubbleFrame { width: 200; height: 40 } }

    // Near each bottom corner of a 200.8 by 40 bubble: the fill, or (past the
    // 18 px rounding) the page.
    function test_bubbleTailCorner_data() {
        return [
            { tag: "round", pointed: false, tailRight: false, left: false, right: false },
            { tag: "pointed at the left", pointed: true, tailRight: false, left: true, right: false },
            { tag: "pointed at the right", pointed: true, tailRight: true, left: false, right: true },
        ]
    }
    function test_bubbleTailCorner(data) {
        // Off the pixel grid and of no whole width, as a bubble laid out at
        // the right of a row stands: the tail corner's edge must still meet
        // the others' without a hairline.
        var f = createTemporaryObject(frameComponent, page,
                                      { pointed: data.pointed, tailRight: data.tailRight, x: 10.4, y: 10.4, width: 200.8 })
        waitForRendering(f)
        var shot = grabImage(f)
        function filled(x, y) {
            // The dark fill over the white page.
            var p = shot.pixel(x, y)
            return p.r < 0.5
        }
        compare(filled(3, 37), data.left, "bottom left")
        compare(filled(197, 37), data.right, "bottom right")
        verify(!filled(3, 2) && !filled(197, 2), "top corners round")
        verify(filled(100, 20) && filled(3, 20), "the fill")
        for (var x = 95; x <= 106; ++x)
            verify(filled(x, 30) && filled(x, 38), "no seam at " + x)
        // The shadow: in the 3 px under the bubble, darker than the page and
        // lighter than the fill; the page below it.
        var all = grabImage(page)
        var shade = all.pixel(110, 52).r
        verify(shade < 0.9 && shade > 0.5, "shadow " + shade)
        verify(all.pixel(110, 56).r > 0.95, "the page under the shadow")
    }

    function test_bubbleFills_data() {
        return [
            { tag: "mine, warm", mine: true, left: [0xC2, 0x45, 0x2B], right: [0xB8, 0x28, 0x5F] },
            { tag: "others, dark", mine: false, left: [0x1D, 0x16, 0x18], right: [0x1D, 0x16, 0x18] },
        ]
    }
    function test_bubbleFills(data) {
        var f = createTemporaryObject(frameComponent, page, { mine: data.mine, x: 10, y: 10 })
        waitForRendering(f)
        var shot = grabImage(f)
        // Near the two ends of the middle line, away from the border.
        var samples = [[shot.pixel(12, 20), data.left], [shot.pixel(188, 20), data.right]]
        for (var i = 0; i < samples.length; ++i) {
            var got = samples[i][0], want = samples[i][1]
            fuzzyCompare(got.r * 255, want[0], 40, data.tag + " red")
            fuzzyCompare(got.g * 255, want[1], 40, data.tag + " green")
            fuzzyCompare(got.b * 255, want[2], 40, data.tag + " blue")
        }
    }

}
