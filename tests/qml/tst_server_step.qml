import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The sign-in screen's server step in a window, over a page whose servers
// answer only when the test releases them.
TestCase {
    id: tc
    name: "ServerStep"
    width: 1100
    height: 860
    visible: true
    when: windowShown

    Component {
        id: loginComponent
        LoginScreen {
            width: tc.width
            height: tc.height
        }
    }

    property var screen: null
    property var page: null
    property string setupAsked: ""

    // A fake router: the screen only ever goes to the set-up page.
    QtObject {
        id: fakeRouter
        function go(location) { tc.setupAsked = location }
    }

    function open(saved, servers) {
        setupAsked = ""
        page = SignInTestHooks.page(tc, saved, servers || {})
        screen = createTemporaryObject(loginComponent, tc, { page: page, router: fakeRouter })
        verify(screen)
        screen.forceActiveFocus()
        settle()
        return screen
    }

    // The step's content has slid into place and been laid out.
    function settle() {
        tryVerify(function() { return !screen.stepSettling })
        waitForRendering(screen)
    }

    function find(name) {
        return findChild(screen, name)
    }

    function stepItem() {
        return find("login-step-" + page.stepName)
    }

    function recent(url, name) {
        return { url: url, name: name, icon: "🎬" }
    }

    function cleanup() {
        // Probes still waiting end now, so none outlives its page.
        var waiting = SignInTestHooks.fetched
        for (var i = 0; i < waiting.length; ++i)
            SignInTestHooks.release(waiting[i])
        wait(0)
    }

    function test_startStepFollowsTheSavedState_data() {
        return [
            { tag: "never set up", saved: {}, step: "server", field: "", refreshes: [] },
            { tag: "a saved address", saved: { serverUrl: "http://box:47219" }, step: "signIn",
              field: "http://box:47219", refreshes: ["http://box:47219"] },
            { tag: "a recent server only",
              saved: { recents: [recent("http://a:1", "A")] }, step: "signIn", field: "",
              refreshes: [SignInTestHooks.defaultUrl] },
        ]
    }
    function test_startStepFollowsTheSavedState(data) {
        open(data.saved)
        compare(page.stepName, data.step)
        verify(stepItem() !== null, "the content is keyed by its step")
        // The saved server is probed once, after the first frame.
        tryCompare(SignInTestHooks, "fetched", data.refreshes)
        if (data.step === "server") {
            compare(find("login-server").text, data.field)
            verify(!find("server-name").visible, "no server header on the first step")
            verify(find("login-server").hasFocus, "the address field takes the focus")
        } else {
            verify(find("server-name").visible)
            compare(find("server-name").text, "Ombla")
            compare(page.serverText, data.field)
        }
        compare(find("login-version").text.indexOf("Ombla "), 0)
    }

    function test_unreachableSavedServerShowsInTheHeader() {
        open({ serverUrl: "http://box:9" }, { "http://box:9": { status: -1 } })
        tryCompare(SignInTestHooks, "fetched", ["http://box:9"])
        SignInTestHooks.release("http://box:9")
        tryCompare(find("server-address"), "text", "Can't reach box:9 right now.")
        verify(find("server-name").visible)
    }

    function test_recentServerTiles() {
        open({ recents: [recent("http://a:1", "Alpha"), recent("https://b.example:8443", "Beta")] },
             { "https://b.example:8443": { status: 0 } })
        SignInTestHooks.release(SignInTestHooks.defaultUrl)
        mouseClick(find("change-server"))
        compare(page.stepName, "server")
        settle()
        var first = find("recent-server-0")
        var second = find("recent-server-1")
        verify(first && second)
        verify(find("recent-server-2") === null)
        compare(second.entry.name, "Beta")
        compare(second.entry.host, "b.example:8443")

        // A tile probes exactly its address, with no candidates.
        var before = SignInTestHooks.fetched.length
        mouseClick(second)
        tryVerify(function() { return page.busy })
        compare(SignInTestHooks.fetched.length, before + 1)
        compare(SignInTestHooks.fetched[before], "https://b.example:8443")
        compare(find("login-server").text, "https://b.example:8443")

        // While busy the tiles do nothing, but forgetting still works.
        mouseClick(find("recent-server-0"))
        compare(SignInTestHooks.fetched.length, before + 1)
        mouseClick(findChild(find("recent-server-0"), "forget-server"))
        tryVerify(function() { return page.recents.length === 1 })
        compare(SignInTestHooks.savedRecents(), 1)
        tryVerify(function() {
            var tile = find("recent-server-0")
            return tile && tile.entry.name === "Beta" && find("recent-server-1") === null
        })

        SignInTestHooks.release("https://b.example:8443")
        tryCompare(page, "stepName", "signIn")
        compare(find("server-name").text, "Home of https://b.example:8443")
        compare(find("server-address").text, "b.example:8443 · connected")
        compare(SignInTestHooks.savedUrl(), "https://b.example:8443")
    }

    function test_escapeRules() {
        open({}, { "http://new:1": { status: 0, setupNeeded: true } })
        compare(page.stepName, "server")
        keyClick(Qt.Key_Escape)
        compare(page.stepName, "server", "no facts known: Escape stays")

        var field = find("login-server")
        field.text = "http://new:1"
        mouseClick(find("login-continue"))
        tryVerify(function() { return page.busy })
        // Enter while busy starts nothing more; Escape does nothing either.
        field.input.forceActiveFocus()
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Escape)
        compare(page.stepName, "server")

        SignInTestHooks.release("http://new:1")
        SignInTestHooks.release("https://new:1")
        tryVerify(function() { return page.setupNeeded })
        compare(SignInTestHooks.fetched.length, 1)
        verify(find("setup-this-server").visible)
        compare(SignInTestHooks.savedUrl(), "http://new:1")
        keyClick(Qt.Key_Escape)
        compare(page.stepName, "server", "the set-up offer is shown: Escape stays")

        mouseClick(find("setup-this-server"))
        compare(setupAsked, "/setup")
        mouseClick(find("use-different-address"))
        verify(!page.setupNeeded)
        compare(SignInTestHooks.savedUrl(), "http://new:1", "the saved address stays")
        // Escape reaches the page from inside the address field too.
        field.input.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(page.stepName, "signIn", "facts known, no offer: Escape goes to sign-in")

        var backs = [["join", 2, "signIn"], ["forgot", 3, "signIn"], ["reset", 4, "forgot"],
                     ["resetAsked", 5, "signIn"], ["request", 6, "signIn"],
                     ["requested", 7, "signIn"], ["signIn", 1, "signIn"]]
        for (var i = 0; i < backs.length; ++i) {
            page.go(backs[i][1])
            keyClick(Qt.Key_Escape)
            compare(page.stepName, backs[i][2], backs[i][0])
        }
    }

    function test_typedAddressSentences() {
        open({})
        var field = find("login-server")
        field.input.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(page.error, "Enter the address of your Ombla server.")
        var banner = find("login-error")
        verify(banner)
        field.text = "ftp://box"
        mouseClick(find("login-continue"))
        compare(page.error, "That doesn't look like a server address. Try something like "
                + page.exampleHost + ".")
        compare(SignInTestHooks.fetched.length, 0)
    }
}
