import QtQuick
import QtTest
import Ombla

// The reel's motion blur on a real GL surface: a white bar on black smears
// sideways and not up or down, and the sharp bar under it is hidden while
// the blur shows; the landing's confetti, which only GL draws; and a slot
// showing a face drawn off screen.
// (Offscreen there is no GL, so this one runs on the X display.)
Item {
    width: 520
    height: 400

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

    Rectangle {
        id: sky
        y: 200
        width: 400
        height: 200
        color: "black"
        TonightReelConfetti {
            id: confetti
            anchors.fill: parent
            posterHeight: 100
        }
    }
    TonightPickerModel { id: landing }

    // Two faces drawn off screen, and a view that shows one, then the other.
    Item {
        Rectangle { id: redFace; width: 40; height: 40; color: "red" }
        Rectangle { id: blueFace; width: 40; height: 40; color: "blue" }
        ShaderEffectSource { id: redTexture; sourceItem: redFace; visible: false; hideSource: true }
        ShaderEffectSource { id: blueTexture; sourceItem: blueFace; visible: false; hideSource: true }
    }
    Rectangle {
        id: slotStage
        x: 410
        y: 0
        width: 100
        height: 100
        color: "black"
        TonightReelFaceView {
            id: faceView
            anchors.fill: parent
            source: redTexture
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

        // A slot that takes another title shows that title's face at once
        // (a ShaderEffect kept the first texture it was given), and the
        // faces themselves stay off the screen.
        function test_a_face_view_follows_its_source() {
            function centre() { return grabImage(slotStage) }
            tryVerify(function() { var img = centre(); return img.red(50, 50) > 240 && img.blue(50, 50) < 16 },
                      3000, "the red face")
            faceView.source = blueTexture
            tryVerify(function() { var img = centre(); return img.blue(50, 50) > 240 && img.red(50, 50) < 16 },
                      3000, "then the blue one")
            faceView.source = redTexture
            tryVerify(function() { return centre().red(50, 50) > 240 }, 3000, "and back")
            faceView.source = null
            tryVerify(function() { var img = centre(); return img.red(50, 50) < 16 && img.blue(50, 50) < 16 },
                      3000, "nothing without one")
        }

        // The landing's confetti as the scene graph draws it: pieces in
        // their colours over the area while the flourish runs, with edges
        // smoothed, and nothing left once it ends.
        function test_confetti_pieces_show_while_the_flourish_runs() {
            var items = []
            for (var i = 0; i < 12; ++i)
                items.push({title: {id: i + 1, kind: "movie", name: "Film " + i}, users: [], all: false, of: 2})
            landing.items = items
            landing.seed(3)
            verify(landing.spin())
            landing.spinProgress = 1
            verify(landing.landed >= 0)
            confetti.burst = landing.burst
            // Lit pixels, and those a piece's edge covers only in part
            // (every colour of the burst has a full channel).
            function count() {
                var img = grabImage(sky)
                var lit = 0, edges = 0
                for (var x = 0; x < sky.width; x += 2) {
                    for (var y = 0; y < sky.height; y += 2) {
                        var most = Math.max(img.red(x, y), img.green(x, y), img.blue(x, y))
                        if (most > 20)
                            ++lit
                        if (most > 20 && most < 200)
                            ++edges
                    }
                }
                return {lit: lit, edges: edges}
            }
            confetti.progress = 0.45
            tryVerify(function() { var c = count(); return c.lit > 40 && c.edges > 10 }, 3000,
                      "the pieces are drawn, their edges smoothed")
            confetti.progress = 1
            tryVerify(function() { return count().lit === 0 }, 3000, "nothing once the flourish ends")
        }
    }
}
