import QtQuick
import Ombla

// The end cards of a film watched together, then the wrap card. The session
// part's step machine (`endFlow`) holds the steps, the time left and the
// buttons' words; this view lays them out, hosts the game view of each step
// and reports presses, hovering and Escape to it.
FocusScope {
    id: root
    property var session: null
    readonly property var flow: session ? session.endFlow : null
    readonly property bool wrapped: session !== null && session.wrappedUp
    objectName: "end-flow-layer"

    // The game view of each step, by the step's name; each is made when its
    // step shows and destroyed once the next one has faded in.
    property Component ratingView: Component {
        HowWasItOverlay {
            width: area.width
            height: area.height
            title: root.session && root.session.session && root.session.session.title
                   ? root.session.session.title.name : ""
            people: root.session ? root.session.othersJoined : []
            myId: root.session && root.session.myId !== undefined ? root.session.myId : 0
        }
    }
    property Component predictionsView: Component {
        PredictionsReveal {
            width: area.width
            height: area.height
            userId: root.session && root.session.myId !== undefined ? root.session.myId : 0
            stagger: 900
        }
    }
    property Component yearView: Component {
        GuessYearCard {
            others: root.session ? root.session.othersJoined : []
            myId: root.session ? root.session.myId : undefined
            lock: function(year) { if (root.session) root.session.guessYear(year) }
        }
    }
    function viewFor(step) {
        return step === "year" ? yearView : step === "predictions" ? predictionsView : ratingView
    }

    // A step without its game view yet: the step's phase.
    component PlainStepView: Text {
        property string step: ""
        objectName: "end-step-phase"
        text: root.flow ? root.flow.phase : ""
        textFormat: Text.PlainText
        color: "#FFB0B0B0"
        font.pixelSize: 18
    }

    // The cards take the keyboard, so Escape reaches them; they take no
    // key for themselves but Escape.
    onFlowChanged: if (flow && visible) forceActiveFocus()
    onVisibleChanged: if (flow && visible) forceActiveFocus()
    Keys.onEscapePressed: if (root.flow) root.flow.next()

    Rectangle {
        objectName: "end-flow"
        anchors.fill: parent
        visible: root.flow !== null && !root.wrapped
        color: "#FA000000"

        StepIndicator {
            id: indicator
            anchors.top: parent.top
            anchors.topMargin: 22
            anchors.horizontalCenter: parent.horizontalCenter
            count: root.flow ? root.flow.count : 1
            index: root.flow ? root.flow.index : 0
            caption: root.flow ? root.flow.caption : ""
        }

        // Two slots take turns: a new step fades in over the last one,
        // sliding from 4 % of the width to the right.
        Item {
            id: area
            anchors.top: indicator.bottom
            anchors.bottom: footer.top
            anchors.left: parent.left
            anchors.right: parent.right
            property var names: ["", ""]
            property int front: 0
            readonly property string step: root.flow ? root.flow.step : ""
            onStepChanged: show(step)
            Component.onCompleted: show(step)
            function show(name) {
                if (name === "" || names[front] === name || slots.count < 2)
                    return
                if (names[front] === "") {
                    names = front === 0 ? [name, names[1]] : [names[0], name]
                    slots.itemAt(front).arrive(false)
                    return
                }
                const next = 1 - front
                names = next === 0 ? [name, names[1]] : [names[0], name]
                slots.itemAt(front).depart()
                front = next
                slots.itemAt(next).arrive(true)
            }
            Repeater {
                id: slots
                model: 2
                delegate: Item {
                    id: slot
                    required property int index
                    readonly property string stepName: area.names[index]
                    property bool alive: false
                    width: area.width
                    height: area.height
                    objectName: alive ? "end-step-" + stepName : ""
                    visible: alive
                    function arrive(animated) {
                        outAnim.stop()
                        alive = true
                        if (animated) {
                            inAnim.restart()
                        } else {
                            opacity = 1
                            shift.x = 0
                        }
                    }
                    function depart() {
                        inAnim.stop()
                        outAnim.restart()
                    }
                    transform: Translate { id: shift }
                    Loader {
                        anchors.centerIn: parent
                        active: slot.alive
                        sourceComponent: slot.alive ? root.viewFor(slot.stepName) : null
                    }
                    ParallelAnimation {
                        id: inAnim
                        NumberAnimation { target: slot; property: "opacity"; from: 0; to: 1; duration: 360; easing.type: Easing.OutCubic }
                        NumberAnimation { target: shift; property: "x"; from: area.width * 0.04; to: 0; duration: 360; easing.type: Easing.OutCubic }
                    }
                    NumberAnimation {
                        id: outAnim
                        target: slot; property: "opacity"; to: 0; duration: 360; easing.type: Easing.InCubic
                        onFinished: slot.alive = false
                    }
                }
            }
        }

        EndFlowFooter {
            id: footer
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 26
            anchors.horizontalCenter: parent.horizontalCenter
            nextLabel: root.flow ? root.flow.nextLabel : ""
            filled: root.flow ? root.flow.nextFilled : false
            secondsLeft: root.flow ? root.flow.secondsLeft : 0
            progress: root.flow ? root.flow.progress : 0
            onNext: if (root.flow) root.flow.next()
            onDone: if (root.flow) root.flow.done()
        }

        // Presses and hovering anywhere over the cards give the step its
        // full time again; both pass on to the views below (the press is
        // left unaccepted, the hover handler sits on the cards themselves).
        // A pointer resting over the cards is handed a hover again on every
        // frame the scene changes (the pill's line shrinks each tick), so
        // only a hover at a new place counts, or the time never runs out.
        HoverHandler {
            property point last: Qt.point(-1, -1)
            onPointChanged: {
                const p = point.scenePosition
                if (p.x === last.x && p.y === last.y)
                    return
                last = p
                if (root.flow)
                    root.flow.activity()
            }
        }
        MouseArea {
            anchors.fill: parent
            z: 10
            onPressed: function(mouse) {
                if (root.flow)
                    root.flow.activity()
                mouse.accepted = false
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: root.wrapped
        sourceComponent: WrapCard {
            byName: root.session ? root.session.wrappedBy : undefined
        }
    }
}
