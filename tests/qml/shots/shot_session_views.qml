import QtQuick
import QtTest
import Ombla
import OmblaTest

// Pictures of the session views at 1440x900 for review (not part of the
// suite): run qml_tests -input on this file with OMBLA_SHOTS_DIR set.
TestCase {
    id: tc
    name: "SessionShots"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    property double clock: 0
    readonly property string dir: ShotHooks.dir()

    Rectangle { id: stage; anchors.fill: parent; color: "#FF2A2F3A" }

    function person(id, name) { return { id: id, name: name, displayName: name } }
    function save(item, file) {
        waitForRendering(item)
        wait(100)
        var img = grabImage(tc)
        img.save(dir + "/" + file)
    }

    Component {
        id: sequenceComponent
        TogetherStartSequence {
            width: tc.width
            height: tc.height
            now: function() { return tc.clock }
        }
    }
    Component {
        id: countdownComponent
        TogetherCountdown {
            width: tc.width
            height: tc.height
            now: function() { return tc.clock }
        }
    }
    Component { id: voteComponent; VoteToast {} }
    Component { id: promptComponent; RequestPrompt { now: function() { return tc.clock } } }
    Component {
        id: breakComponent
        IntermissionCard {
            width: tc.width
            height: tc.height
            now: function() { return tc.clock }
            myId: 7
            side: Component { ChatPanel { myId: 7 } }
        }
    }

    function init() { ChatTestHooks.start(true) }
    function cleanup() { ChatTestHooks.stop() }

    function test_1_intro_with_three_people() {
        clock = 0
        var s = createTemporaryObject(sequenceComponent, stage, {
            target: 3400, introOn: true, romantic: false,
            people: [person(1, "Ana"), person(2, "Ben"), person(3, "Cy")], names: ["Ana", "Ben", "Cy"],
            title: null })
        save(s, "intro-three.png")
    }

    function test_2_themed_two() {
        clock = 0
        var c = createTemporaryObject(countdownComponent, stage, {
            target: 1700, theme: "velvet", label: "Starting together", subtitle: "Friday night · with Ana & Ben", dim: 0.85 })
        save(c, "countdown-velvet-2.png")
    }

    function test_3_vote_toast() {
        var v = createTemporaryObject(voteComponent, stage, {
            vote: SessionViewHooks.vote({ id: "v1", action: "seek", position_s: 3725.6, needed: 3, expires_ms: 60000,
                                          by: { id: 2, display_name: "Ana" }, yes: [2], no: [] }),
            myId: 7, y: 900 - 140 - 44, width: tc.width })
        save(v, "vote-toast.png")
    }

    function test_4_request_prompt() {
        clock = 0
        var p = createTemporaryObject(promptComponent, stage, {
            request: SessionViewHooks.request({ id: "r1", kind: "rewind", from: { id: 2, display_name: "Ben" }, expires_ms: 20000 }) })
        p.x = (tc.width - p.width) / 2
        p.y = 900 - 140 - p.height
        wait(500)
        save(p, "request-prompt.png")
    }

    function test_5_intermission_with_chat() {
        clock = 1000
        ChatTestHooks.say("m1", 2, "Popcorn refill, back in a sec 🍿")
        ChatTestHooks.say("m2", 7, "Take your time!")
        var b = createTemporaryObject(breakComponent, stage, {
            intermission: SessionViewHooks.intermission({ until_ms: 246000, by: { id: 2, display_name: "Ana" }, back: [2] }),
            people: [SessionViewHooks.user({ id: 7, display_name: "Me" }), SessionViewHooks.user({ id: 2, display_name: "Ana" }),
                     SessionViewHooks.user({ id: 3, display_name: "Ben" })] })
        clock = 60000
        wait(200)
        save(b, "intermission-chat.png")
    }
}
