import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The sign-in screen's later steps in a window: each step's controls by
// key, Enter and the links, the user-name suggestion and the password
// toggle shared by every password field.
TestCase {
    id: tc
    name: "SignInSteps"
    width: 1100
    height: 1000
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

    function open(width, accessRequests) {
        page = SignInTestHooks.page(tc, { serverUrl: "http://den:1" },
                                    { "http://den:1": { status: 0, accessRequests: !!accessRequests } })
        screen = createTemporaryObject(loginComponent, tc, { page: page, width: width || tc.width })
        verify(screen)
        SignInTestHooks.release("http://den:1")
        tryVerify(function() { return page.connected })
        screen.forceActiveFocus()
    }

    function find(name) {
        return findChild(screen, name)
    }

    function shown(name) {
        var item = find(name)
        return item !== null && item.visible
    }

    function test_eachStepShowsItsControls_data() {
        return [
            { tag: "signIn", step: 1, keys: ["login-username", "login-password", "forgot-password",
                                             "login-submit", "toggle-join", "link-sign-in"],
              hidden: ["request-access"] },
            { tag: "join", step: 2, keys: ["join-code", "join-paste-invite", "join-name",
                                           "login-username", "login-password", "login-submit",
                                           "back-to-sign-in"], hidden: [] },
            { tag: "forgot", step: 3, keys: ["forgot-who", "forgot-submit", "back-to-sign-in"],
              hidden: [] },
            { tag: "reset", step: 4, keys: ["reset-code", "reset-password", "reset-submit",
                                            "resend-code", "back-to-sign-in"], hidden: [] },
            { tag: "resetAsked", step: 5, keys: ["done-sign-in"], hidden: [] },
            { tag: "request", step: 6, keys: ["request-name", "request-username",
                                              "request-password", "request-email",
                                              "request-message", "request-submit",
                                              "back-to-sign-in"], hidden: [] },
            { tag: "requested", step: 7, keys: ["done-sign-in"], hidden: [] },
        ]
    }
    function test_eachStepShowsItsControls(data) {
        open()
        page.go(data.step)
        tryVerify(function() { return find("login-step-" + data.tag) !== null })
        for (var i = 0; i < data.keys.length; ++i)
            tryVerify(function() { return shown(data.keys[i]) }, 2000, data.keys[i])
        for (var j = 0; j < data.hidden.length; ++j)
            verify(!shown(data.hidden[j]), data.hidden[j])
        verify(shown("server-name"), "the server header stands on every later step")
    }

    function test_signInStepEnterAndLinks() {
        open()
        compare(page.stepName, "signIn")
        var password = find("login-password")
        password.input.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(page.error, "Enter your username and password.")
        tryCompare(find("sign-in-error"), "shown", true)

        find("login-username").text = "  ada "
        mouseClick(find("forgot-password"))
        compare(page.stepName, "forgot")
        tryVerify(function() { return shown("forgot-who") })
        compare(find("forgot-who").text, "ada")
        compare(find("forgot-who").label, "Username")
        compare(find("forgot-submit").label, "Tell my admin")
        mouseClick(find("back-to-sign-in"))
        compare(page.stepName, "signIn")

        tryVerify(function() { return shown("toggle-join") && shown("link-sign-in") })
        waitForRendering(find("toggle-join"))
        mouseClick(find("toggle-join"))
        compare(page.stepName, "join")
    }

    // The links under "Sign in" stay inside the step: one line where it is
    // wide enough, one under the other on a phone.
    function test_theLinksFitTheStep_data() {
        return [{ tag: "two links, wide", width: 1100, access: false, oneLine: true },
                { tag: "three links, phone", width: 390, access: true, oneLine: false }]
    }
    function test_theLinksFitTheStep(data) {
        open(data.width, data.access)
        tryVerify(function() {
            return shown("toggle-join") && shown("link-sign-in") && shown("request-access") === data.access
        })
        var step = find("login-step-signIn")
        waitForRendering(step)
        var first = find("toggle-join"), second = find("link-sign-in")
        var names = data.access ? ["toggle-join", "link-sign-in", "request-access"]
                                : ["toggle-join", "link-sign-in"]
        for (var i = 0; i < names.length; ++i) {
            var link = find(names[i])
            var at = link.mapToItem(step, 0, 0)
            verify(at.x >= 0 && at.x + link.width <= step.width + 0.5,
                   names[i] + " at " + at.x + ", " + link.width + " wide in " + step.width)
        }
        var y1 = first.mapToItem(step, 0, 0).y, y2 = second.mapToItem(step, 0, 0).y
        compare(Math.abs(y1 - y2) < 1, data.oneLine)
    }

    function test_joinSuggestsAUserNameAndTheToggleShowsEveryPassword() {
        open()
        page.go(2)
        tryVerify(function() { return shown("join-name") })
        find("join-name").text = "Ada  Lovelace"
        tryCompare(find("login-username"), "text", "ada.lovelace")

        var field = find("login-password")
        verify(field.obscured)
        mouseClick(findChild(field, "password-toggle"))
        verify(page.showPassword)
        verify(!field.obscured)
        // Every step change hides passwords again.
        page.go(6)
        tryVerify(function() { return shown("request-password") })
        verify(find("request-password").obscured)
    }
}
