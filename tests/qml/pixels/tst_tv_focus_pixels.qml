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

    // A card's content that cuts the corners itself (the placeholder, the
    // picture over it, the progress bar) and no clip around it draws what
    // the rounded clip drew of the plain content: the two side by side
    // agree in every corner pixel and along the bar, and on a grid
    // elsewhere, for a cropped picture with see-through parts, a fitted one
    // with the placeholder around it, square corners and a grown card.
    Component {
        id: clippedCard
        TvFocusable {
            id: c
            property string picture
            property int fit
            property real progress
            ArtPlaceholder { anchors.fill: parent; seed: 2 }
            Image {
                objectName: "cardPicture"
                anchors.fill: parent
                source: c.picture
                fillMode: c.fit
            }
            TvProgressBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 10
                progress: c.progress
            }
        }
    }
    Component {
        id: roundedCard
        TvFocusable {
            id: c
            property string picture
            property int fit
            property real progress
            clipContent: false
            ArtPlaceholder { anchors.fill: parent; seed: 2; radius: c.radius }
            Image {
                id: loaded
                objectName: "cardPicture"
                anchors.fill: parent
                visible: false
                source: c.picture
                fillMode: c.fit
            }
            ArtRoundedPicture { source: loaded; radius: c.radius }
            TvProgressBar {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 10
                radius: c.radius
                progress: c.progress
            }
        }
    }

    function test_selfRoundedContentDrawsAsTheClip_data() {
        var logo = Qt.resolvedUrl("../../../assets/app_icons/classic.png")
        var qr = "image://qr/ff0000/ffffff/" + Qt.btoa("https://example.org/join/ABCD").replace(/\+/g, "-").replace(/\//g, "_")
        return [
            { tag: "cropped", width: 200, height: 300, radius: 12, picture: logo,
              fit: Image.PreserveAspectCrop, progress: 0.6, scale: 1 },
            { tag: "fitted", width: 300, height: 200, radius: 24, picture: qr,
              fit: Image.PreserveAspectFit, progress: 0.3, scale: 1 },
            { tag: "square", width: 200, height: 150, radius: 0, picture: qr,
              fit: Image.Stretch, progress: 1, scale: 1 },
            { tag: "grown", width: 200, height: 300, radius: 12, picture: logo,
              fit: Image.PreserveAspectCrop, progress: 0.6, scale: 1.08 },
        ]
    }
    function test_selfRoundedContentDrawsAsTheClip(data) {
        var props = { x: 40, y: 60, width: data.width, height: data.height, radius: data.radius,
                      picture: data.picture, fit: data.fit, progress: data.progress,
                      scale: data.scale }
        var clipped = createTemporaryObject(clippedCard, page, props)
        props.x = 440
        var rounded = createTemporaryObject(roundedCard, page, props)
        var images = [findChild(clipped, "cardPicture"), findChild(rounded, "cardPicture")]
        tryVerify(function() { return images[0].status === Image.Ready && images[1].status === Image.Ready })
        waitForRendering(rounded)
        // The box as drawn (grown about its centre) and 3 px around it.
        var grow = (data.scale - 1) / 2
        var left = -Math.ceil(data.width * grow) - 3, top = -Math.ceil(data.height * grow) - 3
        var right = data.width - left, bottom = data.height - top
        var corner = data.radius + 6
        var near = function(v, lo, hi) { return v - lo < corner || hi - v <= corner }
        var differ = function(shot) {
            for (var y = top; y < bottom; ++y) {
                for (var x = left; x < right; ++x) {
                    var edge = (near(x, left, right) && near(y, top, bottom)) || bottom - y <= 16
                    if (!edge && (x % 4 || y % 4))
                        continue
                    var a = shot.pixel(clipped.x + x, clipped.y + y)
                    var b = shot.pixel(rounded.x + x, rounded.y + y)
                    if (Math.abs(a.r - b.r) > 0.02 || Math.abs(a.g - b.g) > 0.02 || Math.abs(a.b - b.b) > 0.02)
                        return x + "," + y + ": " + a + " clipped, " + b + " self-rounded"
                }
            }
            return ""
        }
        var shot = grabImage(page)
        for (var i = 0; i < 50 && differ(shot) !== ""; ++i) {
            wait(100)
            shot = grabImage(page)
        }
        compare(differ(shot), "", data.tag)
        // Not two empty boxes: the picture (light at its centre, where the
        // placeholder is dark) is drawn.
        var centre = shot.pixel(rounded.x + data.width / 2, rounded.y + data.height / 2)
        verify(centre.r > 0.9, data.tag + ": " + centre)
    }
}
