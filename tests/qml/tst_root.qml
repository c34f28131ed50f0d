import QtQuick
import QtQuick.Controls
import QtTest
import Ombla

TestCase {
    id: tc
    name: "RootView"
    width: 900
    height: 600
    visible: true
    when: windowShown

    Component {
        id: appComponent
        OmblaApp {
            width: tc.width
            height: tc.height
        }
    }

    EntryWatch { id: location; entry: "routeLocationProvider" }
    EntryWatch { id: savedLook; entry: "savedLookProvider" }

    property var app: null
    property var router: null

    function initTestCase() {
        app = appComponent.createObject(tc)
        verify(app)
        router = app.router
        verify(router)
    }

    function rootNavigator() {
        return app.frame.navigator
    }

    // The screen on top: through the shell's own navigator when a shell is
    // on top of the root navigator.
    function topScreen() {
        var host = rootNavigator().currentItem
        if (host && host.navigator !== undefined)
            host = host.navigator ? host.navigator.currentItem : null
        return host ? host.screen : null
    }

    function settle(address) {
        router.go(address)
        tryVerify(function() { return topScreen() && !rootNavigator().busy })
        compare(rootNavigator().depth, router.entries.length, "no page left behind: " + address)
    }

    function test_everyRouteReachesAScreen_data() {
        return [
            { tag: "/", screen: "HomeScreen" },
            { tag: "/setup", screen: "SetupScreen" },
            { tag: "/welcome", screen: "WelcomeScreen" },
            { tag: "/recap?year=2025", screen: "RecapScreen" },
            { tag: "/admin", screen: "AdminScreen" },
            { tag: "/admin/avatars", screen: "AdminScreen" },
            { tag: "/admin/title/7", screen: "AdminScreen" },
            { tag: "/play/42?start=12.5&together=1", screen: "PlayerScreen" },
            { tag: "/companion/3", screen: "CompanionScreen" },
            { tag: "/scan", screen: "ScanScreen" },
            { tag: "/remote", screen: "RemoteScreen" },
            { tag: "/together?date=1", screen: "TogetherLobbyScreen" },
            { tag: "/shows", screen: "BrowseScreen" },
            { tag: "/movies", screen: "BrowseScreen" },
            { tag: "/downloads", screen: "DownloadsScreen" },
            { tag: "/coming-up", screen: "ScheduleScreen" },
            { tag: "/requests?tab=ready", screen: "RequestsScreen" },
            { tag: "/list", screen: "WatchlistScreen" },
            { tag: "/badges", screen: "BadgesScreen" },
            { tag: "/scrapbook", screen: "ScrapbookScreen" },
            { tag: "/settings", screen: "SettingsScreen" },
            { tag: "/settings/diagnostics", screen: "DiagnosticsScreen" },
            { tag: "/trips", screen: "TripsScreen" },
            { tag: "/trips/abc", screen: "TripScreen" },
            { tag: "/profile", screen: "ProfileScreen" },
            { tag: "/me", screen: "MeScreen" },
            { tag: "/pad", screen: "PhoneRemoteScreen" },
            { tag: "/people", screen: "PeopleScreen" },
            { tag: "/search?q=star", screen: "SearchScreen" },
            { tag: "/title/12", screen: "TitleScreen" },
            { tag: "/nowhere", screen: "" },
        ]
    }

    function test_everyRouteReachesAScreen(data) {
        settle(data.tag)
        var screen = topScreen()
        verify(screen, data.tag)
        if (data.screen === "") {
            compare(screen.route.screen, "NotFoundScreen")
            tryCompare(location, "value", "/nowhere")
        } else {
            compare(screen.objectName, data.screen)
            compare(screen.route.location, data.tag)
        }
    }

    function test_titleToTitleBuildsANewScreen() {
        settle("/title/1")
        var first = topScreen()
        compare(first.route.args.id, 1)
        settle("/title/2")
        var second = topScreen()
        verify(second !== first, "a new screen for the new key")
        compare(second.route.args.id, 2)
        tryCompare(location, "value", "/title/2")

        // No key: the same screen takes the new argument.
        settle("/search?q=a")
        var search = topScreen()
        settle("/search?q=b")
        verify(topScreen() === search)
        compare(search.route.args.q, "b")
    }

    function test_pushAboveTheShellThenBack() {
        settle("/")
        var home = topScreen()
        var shellHost = rootNavigator().currentItem
        router.push("/admin")
        tryCompare(rootNavigator(), "depth", 2)
        tryVerify(function() { return !rootNavigator().busy })
        compare(topScreen().objectName, "AdminScreen")
        tryCompare(location, "value", "/admin")
        verify(router.pop())
        tryCompare(rootNavigator(), "depth", 1)
        tryVerify(function() { return !rootNavigator().busy })
        verify(rootNavigator().currentItem === shellHost, "the same shell")
        verify(topScreen() === home, "the covered page kept its state")
        tryCompare(location, "value", "/")
    }

    function test_aStartedDateOpensTheLobbyAboveTheTitle() {
        settle("/title/9")
        var title = topScreen()
        var listener = findChild(app.frame, "dateStartedListener")
        verify(listener)
        listener.callback()
        tryVerify(function() { return topScreen() && topScreen().objectName === "TogetherLobbyScreen" })
        compare(topScreen().route.args.fromDate, true)
        verify(router.pop())
        tryVerify(function() { return topScreen() === title })
    }

    // What the root showed while the look changed.
    QtObject {
        id: frameWatch
        property int swapsSeen: 0
        property bool appGoneDuringSwap: true
    }
    Connections {
        target: tc.app
        function onSwapFrameChanged() {
            if (tc.app.swapFrame) {
                ++frameWatch.swapsSeen
                if (tc.app.frame !== null)
                    frameWatch.appGoneDuringSwap = false
            }
        }
    }

    function test_aLookChangeShowsOneSwapFrameAndAFreshTree() {
        settle("/settings")
        var screen = topScreen()
        var field = Qt.createQmlObject('import QtQuick.Controls; TextField { text: "typed" }', screen)
        verify(field)
        var oldFrame = app.frame
        compare(oldFrame.objectName, "look-0")
        var seen = frameWatch.swapsSeen

        savedLook.holder.updateLook({ accent: "sky" })
        tryVerify(function() { return app.frame !== null && app.frame !== oldFrame })
        compare(frameWatch.swapsSeen, seen + 1, "one swap frame")
        verify(frameWatch.appGoneDuringSwap, "the swap frame stands in for the whole app")
        compare(app.frame.objectName, "look-1")
        tryVerify(function() { return topScreen() !== null })
        var fresh = topScreen()
        verify(fresh !== screen)
        compare(fresh.objectName, "SettingsScreen", "the router's page survives the rebuild")
        for (var i = 0; i < fresh.children.length; ++i)
            verify(fresh.children[i].text !== "typed", "the typed text is gone")
        compare(Theme.accent, Qt.color("#66ccff"))

        // The icon alone leaves the tree standing.
        var frame = app.frame
        savedLook.holder.updateLook({ icon: "matinee" })
        wait(50)
        verify(app.frame === frame)
        compare(frameWatch.swapsSeen, seen + 1)
    }
}
