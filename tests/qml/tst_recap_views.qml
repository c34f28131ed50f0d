import QtQuick
import QtTest
import Ombla

// The recap story's moving views, drawn from a timeline set by hand.
TestCase {
    id: tc
    name: "RecapViews"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    QtObject {
        id: line
        property real value: 0
    }

    Component { id: countComponent; CountUp { timeline: line; target: 1234; start: 0.1 } }
    Component { id: monthsComponent; MonthChart { width: 1000; timeline: line } }
    Component { id: emojisComponent; FloatingEmojis { width: 1440; height: 900; clock: line; count: 5 } }
    Component { id: progressComponent; StoryProgress { width: 600; clock: line } }
    Component { id: barsComponent; GenreBars { width: 1000; timeline: line } }
    Component {
        id: revealComponent
        Reveal {
            timeline: line
            delay: 0.2
            Rectangle { width: 100; height: 40 }
        }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var f = find(kids[i], name)
            if (f)
                return f
        }
        return null
    }
    function all(item, name, out) {
        out = out || []
        if (!item)
            return out
        if (item.objectName === name)
            out.push(item)
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i)
            all(kids[i], name, out)
        return out
    }

    function test_countUpCountsToItsTarget() {
        line.value = 0
        var c = createTemporaryObject(countComponent, tc)
        compare(c.text, "0")
        line.value = 0.1
        compare(c.text, "0", "nothing before its start")
        line.value = 0.4
        verify(Number(c.text.replace(",", "")) > 600, "ease-out quart runs ahead")
        line.value = 0.65
        compare(c.text, "1,234")
        line.value = 1
        compare(c.text, "1,234")
    }

    function test_monthChartStubsAndItsPeak() {
        line.value = 1
        var zeros = [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]
        var chart = createTemporaryObject(monthsComponent, tc, {months: zeros})
        compare(chart.peak, -1)
        for (var i = 0; i < 12; ++i)
            compare(find(chart, "month-bar-" + i).height, 4)
        var one = zeros.slice()
        one[4] = 1
        chart.months = one
        compare(chart.peak, -1, "one minute lights nothing")
        compare(find(chart, "month-bar-4").height, 260)
        var busy = zeros.slice()
        busy[2] = 300
        busy[6] = 600
        busy[9] = 600
        chart.months = busy
        compare(chart.peak, 6, "the first of the busiest months")
        compare(find(chart, "month-bar-2").height, 130)
        // Growing, the bars overshoot before they settle.
        line.value = 0.25 + 0.035 * 6 + 0.4 * 0.6
        verify(find(chart, "month-bar-6").height > 260)
    }

    function test_floatingEmojisRepeatAShortList() {
        line.value = 0.3
        var layer = createTemporaryObject(emojisComponent, tc, {emojis: ["🍿", "❤️"]})
        var texts = all(layer, "floating-emoji")
        compare(texts.length, 5)
        for (var i = 0; i < 5; ++i)
            compare(texts[i].text, i % 2 === 0 ? "🍿" : "❤️")
        var before = texts[0].y
        line.value = 0.35
        verify(texts[0].y !== before, "they rise with the clock")
        verify(!layer.enabled, "presses go through")
        layer.emojis = []
        compare(all(layer, "floating-emoji").length, 0)
    }

    function test_progressFillsWithTheClock() {
        line.value = 0.5
        var one = createTemporaryObject(progressComponent, tc, {count: 1, current: 0})
        var fills = all(one, "story-fill")
        compare(fills.length, 1)
        compare(fills[0].width, 300)
        var three = createTemporaryObject(progressComponent, tc, {count: 3, current: 1})
        fills = all(three, "story-fill")
        compare(fills[0].width, fills[0].parent.width)
        compare(fills[1].width, fills[1].parent.width / 2)
        compare(fills[2].width, 0)
    }

    function test_aSingleGenreBarSpansItsLane() {
        line.value = 1
        var bars = createTemporaryObject(barsComponent, tc,
                                         {items: [{name: "Drama", minutes: 90, label: "90 minutes"}]})
        var bar = find(bars, "genre-bar-0")
        compare(bar.width, 1000 - 230 - 110)
        line.value = 0.25
        compare(bar.width, 6, "at least a stub before it grows")
    }

    function test_revealRisesIntoPlace() {
        line.value = 0.1
        var r = createTemporaryObject(revealComponent, tc)
        compare(r.width, 100)
        compare(r.t, 0)
        line.value = 0.55
        compare(r.t, 1)
        line.value = 0.3
        verify(r.t > 0 && r.t < 1)
    }
}
