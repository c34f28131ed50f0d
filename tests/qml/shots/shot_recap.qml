import QtQuick
import QtTest
import Ombla
import OmblaTest

// Pictures of the recap story and the home page's banner at 1440x900 for
// review (not part of the suite): the intro, minutes and months slides of
// the full fixture and the home page on a day in 2028. Run qml_tests
// -input on this file with OMBLA_SHOTS_DIR set.
Item {
    id: page
    width: 1440
    height: 900

    QtObject {
        id: fakeRouter
        function canPop() { return true }
        function pop() { return true }
        function push(l) {}
        function go(l) {}
        function replace(l) {}
    }
    // The window behind the app's pages is dark.
    Rectangle { anchors.fill: parent; color: "#FF0B0B0B" }
    Item { id: stage; anchors.fill: parent }
    Component {
        id: recapComponent
        RecapScreen { anchors.fill: parent; router: fakeRouter }
    }
    Component {
        id: homeComponent
        HomeScreen { anchors.fill: parent; router: fakeRouter }
    }

    TestCase {
        name: "RecapShots"
        when: windowShown
        readonly property string dir: ShotHooks.dir()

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
        function save(file) {
            wait(200)
            grabImage(page).save(dir + "/" + file)
        }
        function cleanup() { RecapTestHooks.stop() }

        function test_slidesOfTheFullRecap() {
            RecapTestHooks.start({"2028": "full", "2027": "solo"}, "olive", [],
                                 new Date(2028, 5, 10, 12).getTime())
            var s = createTemporaryObject(recapComponent, stage, {route: {args: {year: 2028}}})
            var st = s.storyState
            tryVerify(function() { return st.phase === "story" && st.clock.running }, 10000)
            var shots = [["intro", "recap-intro.png"], ["minutes", "recap-minutes.png"],
                         ["months", "recap-months.png"]]
            for (var i = 0; i < shots.length; ++i) {
                var at = -1
                for (var k = 0; k < st.slides.length; ++k)
                    if (st.slides[k].id === shots[i][0])
                        at = k
                verify(at >= 0, shots[i][0])
                st.go(at)
                // The entrance runs out and the ground has faded in.
                RecapTestHooks.advance(3000)
                tryCompare(st.enter, "value", 1)
                wait(900)
                save(shots[i][1])
            }
        }

        function test_homeWithTheBanner() {
            RecapTestHooks.start({"2028": "full"}, "olive", [], new Date(2028, 5, 10, 12).getTime())
            var s = createTemporaryObject(homeComponent, stage)
            tryVerify(function() { var b = find(s, "recap-banner"); return b !== null && b.visible }, 15000)
            var b = find(s, "recap-banner")
            tryVerify(function() { return find(b, "recap-banner-line").text.indexOf("hours") > 0 }, 10000)
            // The whole banner in view, after its shine has swept by.
            s.pageFlickable.contentY = 360
            wait(2200)
            save("recap-home-banner.png")
        }
    }
}
