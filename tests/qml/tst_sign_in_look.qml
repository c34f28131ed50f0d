import QtQuick
import QtTest
import Ombla
import OmblaTest

// The sign-in controls' own behaviour: the busy button, the banner's
// height, the server icon's pulse and the glows under reduced motion.
TestCase {
    id: tc
    name: "SignInLook"
    width: 600
    height: 500
    visible: true
    when: windowShown

    Component { id: buttonComponent; GlowButton { width: 300; label: "Continue" } }
    Component { id: bannerComponent; AuthBanner { width: 400 } }
    Component { id: iconComponent; ServerIcon { size: 56 } }
    Component { id: fieldComponent; AuthField { width: 360; label: "Password" } }
    Component { id: backdropComponent; SignInBackdrop { width: 600; height: 500 } }

    function cleanup() {
        SignInTestHooks.setReduceMotion(false)
    }

    function test_busyButtonIgnoresPressesAndRests() {
        var presses = 0
        var button = createTemporaryObject(buttonComponent, tc, {
            pressAction: function() { presses++ } })
        mouseClick(button)
        compare(presses, 1)
        mouseMove(button, 20, 20)
        tryVerify(function() { return button.hovered })
        compare(button.look.shadowOpacity, 0.45)

        button.busy = true
        mouseClick(button)
        compare(presses, 1, "a busy button takes no press")
        verify(!button.enabled, "assistive technology hears it disabled")
        compare(button.look.shadowOpacity, 0)
        compare(button.look.stops[0].color, Theme.slot(9), "busy rests, hovered or not")
        tryCompare(findChild(button, "spinner"), "opacity", 1)

        button.busy = false
        mouseClick(button)
        compare(presses, 2)
    }

    function test_bannerHeight() {
        var banner = createTemporaryObject(bannerComponent, tc)
        compare(banner.height, 0, "no message, no height")
        banner.message = "Enter the address of your Ombla server."
        tryVerify(function() { return banner.height > 40 })
        compare(banner._text, "Enter the address of your Ombla server.",
                "a message set after the banner exists is drawn")
        var full = banner.height
        banner.success = true
        compare(banner.height, full, "the success flag only changes icon and tint")
        banner.message = undefined
        verify(banner.height > 0, "it shrinks, it does not vanish")
        tryCompare(banner, "height", 0, 1000)
    }

    function test_serverIconPulse() {
        var still = createTemporaryObject(iconComponent, tc)
        wait(50)
        verify(!still.animating)
        compare(still.pulse, 0)

        var icon = createTemporaryObject(iconComponent, tc, { pulsing: true })
        tryVerify(function() { return icon.pulse > 0.1 })
        icon.pulsing = false
        verify(icon.animating, "it eases back rather than jumping")
        tryCompare(icon, "pulse", 0, 1000)
        tryVerify(function() { return !icon.animating })
    }

    function test_obscuredField() {
        var field = createTemporaryObject(fieldComponent, tc, { obscured: true, maximumLength: 8 })
        field.input.forceActiveFocus()
        keyClick("a")
        keyClick("b")
        compare(field.text, "ab")
        compare(field.input.displayText, "\u2022\u2022")
        verify(field.input.inputMethodHints & Qt.ImhNoPredictiveText)
    }

    function test_glowsStandStillWithReducedMotion_data() {
        return [{ tag: "animations on", reduce: false }, { tag: "reduced motion", reduce: true }]
    }
    function test_glowsStandStillWithReducedMotion(data) {
        SignInTestHooks.setReduceMotion(data.reduce)
        var backdrop = createTemporaryObject(backdropComponent, tc, { artwork: [] })
        var glow = findChild(backdrop, "ambient-glow")
        verify(glow)
        var start = glow.t
        if (data.reduce) {
            verify(!glow.drifting, "no animation runs, so nothing can move")
            compare(glow.t, start)
        } else {
            tryVerify(function() { return glow.drifting && glow.t !== start })
        }

        var wall = createTemporaryObject(backdropComponent, tc, { artwork: ["/art/1.jpg"] })
        verify(findChild(wall, "ambient-glow") === null, "artwork replaces the glows")
    }
}
