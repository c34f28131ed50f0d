import QtQuick
import QtTest
import Ombla
import OmblaTest

// The curtain of a themed start on a clock the test moves: closed, drawn
// to its tie-backs, opened from the start and done after 1600 ms; tied
// back and faded with reduced motion.
TestCase {
    id: tc
    name: "CurtainIntro"
    width: 800
    height: 450
    visible: true
    when: windowShown

    property double clock: 0
    property int dones: 0

    Component {
        id: curtainComponent
        CurtainIntro {
            width: tc.width
            height: tc.height
            theme: "velvet"
            now: function() { return tc.clock }
            onFinished: tc.dones += 1
        }
    }

    function cleanup() {
        SignInTestHooks.setReduceMotion(false)
    }

    function make(target) {
        dones = 0
        var c = createTemporaryObject(curtainComponent, tc, { target: target })
        verify(c)
        return c
    }
    function painter(c) {
        for (var i = 0; i < c.children.length; ++i)
            if (c.children[i].objectName === "curtain-intro")
                return c.children[i]
        return null
    }

    function test_a_curtain_shown_early_opens_from_closed() {
        clock = 10000
        var c = make(15000)
        var p = painter(c)
        tryVerify(function() { return Math.abs(p.closed - 1) < 1e-6 && p.tie === 0 })
        clock = 11400
        tryVerify(function() { return Math.abs(p.closed - 0.3) < 1e-6 && p.tie === 1 })
        clock = 15750
        tryVerify(function() { return Math.abs(p.lift - 0.5) < 1e-6 && Math.abs(p.closed - 0.15) < 1e-6 })
        clock = 16500
        tryVerify(function() { return !p.visible })
        compare(dones, 0, "not done before 1600 ms")
        verify(!c.done)
        clock = 16601
        tryCompare(tc, "dones", 1)
        verify(c.done)
    }

    function test_a_late_curtain_stands_tied_back_and_one_long_after_is_done_at_once() {
        clock = 13000
        var c = make(15000)
        var p = painter(c)
        tryVerify(function() { return Math.abs(p.closed - 0.3) < 1e-6 && p.tie === 1 && p.opacity === 1 })
        c.destroy()
        wait(0)
        clock = 30000
        var late = make(15000)
        tryCompare(tc, "dones", 1)
        verify(late.done)
    }

    function test_reduced_motion_stands_still_and_fades() {
        SignInTestHooks.setReduceMotion(true)
        clock = 10000
        var c = make(15000)
        var p = painter(c)
        tryVerify(function() { return Math.abs(p.closed - 0.3) < 1e-6 && p.tie === 1 })
        clock = 15200
        tryVerify(function() { return Math.abs(p.opacity - 0.5) < 1e-6 && Math.abs(p.closed - 0.3) < 1e-6 && p.lift === 0 })
        clock = 15400
        tryVerify(function() { return !p.visible })
    }
}
