import QtQuick
import QtTest
import Ombla
import OmblaTest

// The TV overlay and up-next card over a scripted player on the virtual
// clock: the knob, the delta and the scrub span while scrubbing, the
// chapter ticks and credits region, the pause symbol, the fade, and the
// card's ring from empty to full.
TestCase {
    id: tc
    name: "TvPlayerOverlay"
    width: 1920
    height: 1080
    visible: true
    when: windowShown

    Component {
        id: overlayComponent
        TvPlayerOverlay {
            width: 1920
            height: 1080
            playback: tc.player
            title: "Heat"
            subtitle: "S01E02 · Pilot"
            nextLabel: "S01E03 · Next"
        }
    }
    Component {
        id: cardComponent
        TvUpNextCard { label: "S01E03 · Next"; seed: 3 }
    }

    property var player: null

    function init() {
        PlayerTestHooks.useClock()
        player = PlayerTestHooks.barePlayer()
    }
    function cleanup() {
        wait(0)
        PlayerTestHooks.stopClock()
        player = null
    }
    function child(item, name) {
        var c = findChild(item, name)
        verify(c, name)
        return c
    }

    function test_scrubbingShowsTheTargetAndCommitsOnce() {
        PlayerTestHooks.setBare({ durationMs: 3600000, positionMs: 600000, playing: true })
        var view = createTemporaryObject(overlayComponent, tc)
        var state = view.overlay
        state.chapters = [{ start: 0, title: "Open" }, { start: 1800, title: "Middle" }]
        state.creditsAtS = 3300
        var seeks = []
        state.seekTo.connect(function(ms) { seeks.push(ms) })
        var timeline = child(view, "tv-player-timeline")
        var knob = child(view, "tv-player-knob")
        compare(knob.x + 18, timeline.width / 6)
        verify(child(view, "tv-player-credits").visible)
        compare(child(view, "tv-player-credits").x, timeline.width * 3300 / 3600)
        verify(!child(view, "tv-player-delta").visible)
        compare(child(view, "tv-player-position").text, "10:00")
        verify(child(view, "tv-player-left").text.indexOf("50:00 left · Ends at ") === 0)
        compare(child(view, "tv-player-hint").text, "Open")
        verify(child(view, "tv-player-next").visible)

        state.scrub(1)
        state.scrub(1)
        verify(child(view, "tv-player-delta").visible)
        compare(child(view, "tv-player-delta").text, "+0:20")
        compare(child(view, "tv-player-position").text, "10:20")
        verify(child(view, "tv-player-span").visible)
        compare(knob.border.color, Qt.color("#FFFFB53D"))
        PlayerTestHooks.advance(650)
        compare(seeks, [620000])
        verify(!child(view, "tv-player-delta").visible)
        compare(knob.border.color, Qt.color("white"))

        state.scrub(-1)
        state.cancelScrub()
        PlayerTestHooks.advance(5000)
        compare(seeks.length, 1, "Back seeks nothing")
        compare(knob.x + 18, timeline.width / 6, "the knob back on the playing position")
        compare(view.opacity > 0, true)
        PlayerTestHooks.advance(4000)
        tryCompare(view, "opacity", 0)
        verify(!view.enabled, "a hidden overlay lets the pointer through")
    }

    function test_pauseSymbolAndNoDuration() {
        PlayerTestHooks.setBare({ durationMs: 0, positionMs: 5000, playing: false })
        var view = createTemporaryObject(overlayComponent, tc)
        verify(child(view, "tv-player-paused").visible)
        verify(!child(view, "tv-player-left").visible)
        verify(!child(view, "tv-player-credits").visible)
        compare(child(view, "tv-player-knob").x, -18, "the knob at the left end")
        PlayerTestHooks.setBare({ buffering: true })
        verify(!child(view, "tv-player-paused").visible)
    }

    function test_theCardsRing_data() {
        return [
            { tag: "ten left", seconds: 10, fill: 0 },
            { tag: "five left", seconds: 5, fill: 0.5 },
            { tag: "none left", seconds: 0, fill: 1 },
        ]
    }
    function test_theCardsRing(data) {
        var card = createTemporaryObject(cardComponent, tc, { secondsLeft: data.seconds })
        compare(child(card, "tv-up-next-seconds").text, String(data.seconds))
        compare(child(card, "tv-up-next-ring").fill, data.fill)
        compare(card.width, 820)
    }
}
