import QtQuick
import QtTest
import Ombla
import OmblaTest

// The home page's recap banner against the test server: its line of
// headline numbers, the year it offers by the date, its two layouts, a
// click and a recap that fails; and its place on the home page.
Item {
    id: page
    width: 1500
    height: 900

    QtObject {
        id: fakeRouter
        property var pushed: []
        function push(l) { pushed = pushed.concat([l]) }
        function go(l) {}
    }
    Item { id: stage; anchors.fill: parent }
    Component {
        id: bannerComponent
        RecapBanner { width: 1200; router: fakeRouter }
    }
    Component {
        id: homeComponent
        HomeScreen { anchors.fill: parent; router: fakeRouter }
    }

    TestCase {
        name: "RecapBanner"
        when: windowShown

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
        function noon(y, m, d) { return new Date(y, m - 1, d, 12).getTime() }
        function banner(props) {
            fakeRouter.pushed = []
            return createTemporaryObject(bannerComponent, stage, props)
        }
        function recapOf(minutes, sessions) {
            return {year: 2028, people: [{user_id: 1, minutes_watched: minutes}],
                    together: {sessions: sessions, minutes: 0}}
        }
        function cleanup() {
            RecapTestHooks.stop()
        }

        function test_theLineOfNumbers_data() {
            return [
                {tag: "29 minutes, no nights", minutes: 29, sessions: 0,
                 line: "Your year recap is ready."},
                {tag: "30 minutes round up to an hour", minutes: 30, sessions: 0,
                 line: "1 hours of movies and shows. Your recap is ready."},
                {tag: "nights alone", minutes: 0, sessions: 3,
                 line: "3 nights watching together. Your recap is ready."},
                {tag: "both, joined", minutes: 12000, sessions: 7,
                 line: "200 hours of movies and shows  ·  7 nights watching together. Your recap is ready."},
            ]
        }
        function test_theLineOfNumbers(data) {
            RecapTestHooks.start({}, "olive", [], noon(2028, 6, 1))
            RecapTestHooks.setRecapList([recapOf(data.minutes, data.sessions)])
            var b = banner({year: 2028})
            tryCompare(find(b, "recap-banner-line"), "text", data.line, 10000)
            compare(find(b, "recap-banner-title").text, "Our 2028 in movies")
        }

        // The general sentence while the recap loads, the numbers when it
        // comes; a failing recap keeps the sentence and still opens.
        function test_theSentenceUntilTheRecapAndAfterAFailure() {
            RecapTestHooks.start({"2028": "full"}, "olive", [], noon(2028, 6, 1))
            var b = banner({year: 2028})
            compare(find(b, "recap-banner-line").text, "Your year recap is ready.")
            tryCompare(find(b, "recap-banner-line"), "text",
                       "448 hours of movies and shows  ·  23 nights watching together. Your recap is ready.", 10000)

            RecapTestHooks.start({"2028": "failing"}, "olive", [], noon(2028, 6, 1))
            b = banner({year: 2028})
            tryVerify(function() { return RecapTestHooks.requests("/api/recap").length > 0 }, 10000)
            wait(300)
            compare(find(b, "recap-banner-line").text, "Your year recap is ready.")
            mouseClick(b, 100, b.height / 2)
            compare(fakeRouter.pushed, ["/recap?year=2028"])
        }

        function test_theYearByTheDate_data() {
            return [
                {tag: "January offers last year", years: [2027, 2028], at: noon(2028, 1, 15), year: 2027},
                {tag: "January without last year", years: [2028], at: noon(2028, 1, 15), year: 2028},
                {tag: "February offers this year", years: [2027, 2028], at: noon(2028, 2, 1), year: 2028},
                {tag: "February with last year only", years: [2027], at: noon(2028, 2, 1), year: undefined},
                {tag: "no years", years: [], at: noon(2028, 1, 15), year: undefined},
            ]
        }
        function test_theYearByTheDate(data) {
            RecapTestHooks.start({}, "olive", [], data.at)
            compare(RecapBannerRules.year(data.years), data.year)
        }

        function test_wideFrom1250() {
            RecapTestHooks.start({}, "olive", [], noon(2028, 6, 1))
            var b = banner({year: 2028, windowWidth: 1249})
            verify(!b.wide)
            tryCompare(b, "height", 128)
            b.windowWidth = 1250
            verify(b.wide)
            tryCompare(b, "height", 150)
            compare(find(b, "recap-banner-title").font.pixelSize, 34)
        }

        // On the home page the banner shows for a year on the list and
        // opens that year's story.
        function test_onTheHomePage() {
            RecapTestHooks.start({"2027": "solo", "2028": "full"}, "olive", [], noon(2028, 6, 1))
            var year = 2028
            fakeRouter.pushed = []
            var s = createTemporaryObject(homeComponent, stage)
            tryVerify(function() { var b = find(s, "recap-banner"); return b !== null && b.visible }, 15000,
                      "the banner on the home page")
            var b = find(s, "recap-banner")
            compare(b.year, year)
            mouseClick(b, 60, b.height / 2)
            compare(fakeRouter.pushed, ["/recap?year=" + year])
        }
    }
}
