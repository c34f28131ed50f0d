import QtQuick
import QtTest
import Ombla

// What a TV control draws of its content, on a real GL surface: the body
// clips its content to the control's rounded box (GL clips by the stencil;
// offscreen, Qt's software renderer clips by the rectangle), so these run
// on the X display. The content is a square white picture with a red bar
// along its foot, as a card's art and progress, over a black page.
TestCase {
    id: test
    name: "TvFocusPixels"
    when: windowShown
    visible: true
    width: 800
    height: 520

    Rectangle {
        id: page
        width: test.width
        height: test.height
        color: "black"
    }

    Component {
        id: control
        TvFocusable {
            x: 100
            y: 100
            Rectangle {
                anchors.fill: parent
                color: "white"
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 10
                color: "red"
            }
        }
    }

    // The picture, the bar, or neither (the page, a ring, a glow: all with
    // little blue).
    function kind(shot, x, y) {
        var r = shot.red(x, y), g = shot.green(x, y), b = shot.blue(x, y)
        if (r > 230 && g > 230 && b > 230)
            return "art"
        if (r > 230 && g < 30 && b < 30)
            return "bar"
        if (b < 90)
            return "outside"
        return "edge " + r + "," + g + "," + b
    }
    // Each [x, y, kind] of the table, at the control's top left.
    // A frame can reach the screen a moment after the change it shows (a
    // loaded machine): the picture is taken again until it matches, 5 s at
    // most.
    function expect(c, points, what) {
        var kinds = function() {
            var shot = grabImage(page)
            return points.map(function(p) { return kind(shot, c.x + p[0], c.y + p[1]) })
        }
        var want = points.map(function(p) { return p[2] }).join()
        var got = kinds()
        for (var i = 0; i < 50 && got.join() !== want; ++i) {
            wait(100)
            got = kinds()
        }
        compare(got.join(), want,
                what + " at " + points.map(function(p) { return p[0] + "," + p[1] }).join(" "))
    }

    function test_cornersFollowTheRadius_data() {
        return [
            { tag: "card", width: 200, height: 300, radius: 12, points: [
                [1, 1, "outside"], [198, 1, "outside"], [12, 12, "art"], [100, 1, "art"],
                [1, 150, "art"], [198, 150, "art"],
                // The bar is cut by the bottom corners too.
                [1, 298, "outside"], [198, 298, "outside"], [100, 298, "bar"], [12, 294, "bar"] ] },
            { tag: "pill", width: 240, height: 80, radius: 999, points: [
                [4, 4, "outside"], [236, 4, "outside"], [12, 6, "outside"], [2, 40, "art"],
                [120, 2, "art"], [40, 40, "art"], [237, 40, "art"], [4, 76, "outside"] ] },
            { tag: "circle", width: 220, height: 220, radius: 110, points: [
                [30, 30, "outside"], [190, 30, "outside"], [110, 2, "art"], [2, 110, "art"],
                [110, 110, "art"], [30, 190, "outside"] ] },
            { tag: "square", width: 200, height: 120, radius: 0, points: [
                [0, 0, "art"], [199, 0, "art"], [0, 119, "bar"], [199, 119, "bar"] ] },
        ]
    }
    function test_cornersFollowTheRadius(data) {
        var c = createTemporaryObject(control, page,
                                      { width: data.width, height: data.height, radius: data.radius })
        waitForRendering(c)
        expect(c, data.points, data.tag)
    }

    // A control whose radius or size changes after it is first drawn clips
    // by its new box: square again, rounded again, and at its new corners.
    function test_clipFollowsChanges() {
        var c = createTemporaryObject(control, page, { width: 200, height: 300, radius: 12 })
        waitForRendering(c)
        expect(c, [[1, 1, "outside"]], "rounded")
        c.radius = 0
        waitForRendering(c)
        expect(c, [[0, 0, "art"], [199, 299, "bar"]], "square")
        c.radius = 24
        waitForRendering(c)
        expect(c, [[3, 3, "outside"], [24, 24, "art"]], "rounded again")
        c.width = 300
        waitForRendering(c)
        expect(c, [[198, 1, "art"], [297, 3, "outside"], [296, 296, "outside"], [150, 296, "bar"]],
               "wider")
    }

    // Focused, the control grows about its centre and wears the amber ring
    // 4 px outside its edge; what it draws is still cut at its corners.
    function test_focusedCardKeepsRoundCornersInItsRing() {
        var c = createTemporaryObject(control, page,
                                      { width: 200, height: 300, radius: 12, focusScale: 1.08 })
        // Items have the active focus only in a window that has had the
        // display's input focus, which the test's window is not waited for.
        c.Window.window.requestActivate()
        c.forceActiveFocus()
        tryVerify(function() { return c.activeFocus }, 5000, "the control has the active focus")
        tryCompare(c, "scale", 1.08)
        tryCompare(c, "glow", 1)
        // The grown box: 216 by 324 about the same centre.
        var left = c.x - 8, top = c.y - 12, right = c.x + 208, bottom = c.y + 312
        var seen = function(s) {
            return [kind(s, left + 1, top + 1), kind(s, right - 2, bottom - 2),
                    kind(s, left + 3, c.y + 150), kind(s, c.x + 100, bottom - 3)]
        }
        // The last grow frame can reach the screen after the animation's
        // end value (a loaded machine): the picture is taken once it has.
        var shot = grabImage(page)
        for (var i = 0; i < 50 && seen(shot).join() !== "outside,outside,art,bar"; ++i) {
            wait(100)
            shot = grabImage(page)
        }
        compare(seen(shot).join(), "outside,outside,art,bar",
                "top left corner, bottom right corner, left edge, the bar")
        // The ring, amber, in the 4 px outside the grown edge.
        var x = left - 2, y = c.y + 150
        verify(shot.red(x, y) > 230 && Math.abs(shot.green(x, y) - 0xB5) < 30 && shot.blue(x, y) < 100,
               "the ring: " + shot.red(x, y) + "," + shot.green(x, y) + "," + shot.blue(x, y))
        // The glow beyond it, fainter than the ring.
        var g = shot.red(left - 10, y)
        verify(g > 20 && g < 200, "the glow: " + g)
    }
}
