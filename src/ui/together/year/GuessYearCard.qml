import QtQuick
import Ombla

// The year step of the end cards: dial the year on the reels and lock it
// in, wait for the others, then the reveal. One block per stage of the
// year game, cross-fading when the stage changes.
Item {
    id: root
    // The other joined participants (UserRef values) and the user's id.
    property var others: []
    property var myId: undefined
    // The game as the year game's entry holds it; a test may hand one in.
    property bool follows: true
    property var game: watch.value
    // Sends the guess: the host hands the year game's submit.
    property var lock: null
    // The year on the reels: it outlives the stages, so a failed guess
    // comes back with it.
    property int year: 2000
    readonly property string stage: game ? game.stage : "idle"
    objectName: "guess-year-card"
    implicitWidth: shownBlock ? shownBlock.implicitWidth : 0
    implicitHeight: shownBlock ? shownBlock.implicitHeight : 0
    readonly property Item shownBlock: slots.count === 2 && slots.itemAt(front) ? slots.itemAt(front).item : null

    EntryWatch {
        id: watch
        entry: "yearGameProvider"
        active: root.follows
    }

    Component {
        id: openBlock
        Column {
            objectName: "year-open"
            spacing: 0
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "🎰 Guess the year"
                color: "white"
                font.pointSize: 36
                font.weight: Font.Black
            }
            Item { width: 1; height: 6 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "When did it come out? Closest wins."
                color: "#FFB8AFAA"
                font.pixelSize: 16
            }
            Item { width: 1; height: 20 }
            YearSlotPicker {
                anchors.horizontalCenter: parent.horizontalCenter
                year: root.year
                onPicked: function(year) { root.year = year }
            }
            Item { width: 1; height: 22 }
            Rectangle {
                objectName: "year-lock"
                anchors.horizontalCenter: parent.horizontalCenter
                width: lockRow.width + 40
                height: 48
                radius: 24
                color: "white"
                Row {
                    id: lockRow
                    anchors.centerIn: parent
                    spacing: 8
                    KitIcon { name: "lock"; size: 20; color: "black"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Lock it in"
                        color: "black"
                        font.pixelSize: 16
                        font.bold: true
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (typeof root.lock === "function") root.lock(root.year)
                }
            }
        }
    }
    Component {
        id: waitingBlock
        Column {
            objectName: "year-waiting"
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "year-mine"
                text: root.game && root.game.myYear !== undefined ? String(root.game.myYear) : ""
                color: "#F5C518"
                font.pointSize: 54
                font.weight: Font.Black
            }
            Item { width: 1; height: 8 }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                objectName: "year-waiting-line"
                text: YearRules.waitingLine(root.others, root.myId)
                textFormat: Text.PlainText
                color: "white"
                font.pointSize: 22
                font.bold: true
            }
        }
    }
    Component {
        id: revealedBlock
        YearRevealView {
            objectName: "year-revealed"
            reveal: root.game ? root.game.reveal : undefined
            myId: root.myId
        }
    }

    // Two slots take turns, so a new stage's block fades in over the last
    // one as that fades out (350 ms). A slot given a stage again makes its
    // block anew: a picker that comes back spins in again.
    property var slotStages: ["", ""]
    property int front: 0
    onStageChanged: _show()
    Component.onCompleted: _show()
    function _show() {
        if (slotStages[front] === stage)
            return
        const next = 1 - front
        slotStages = next === 0 ? ["", slotStages[1]] : [slotStages[0], ""]
        slotStages = next === 0 ? [stage, slotStages[1]] : [slotStages[0], stage]
        front = next
    }
    function blockFor(name) {
        return name === "open" ? openBlock : name === "waiting" ? waitingBlock
             : name === "revealed" ? revealedBlock : null
    }
    Repeater {
        id: slots
        model: 2
        delegate: Loader {
            required property int index
            readonly property bool isFront: root.front === index
            anchors.centerIn: parent
            active: root.slotStages[index] !== "" && (isFront || opacity > 0)
            sourceComponent: root.blockFor(root.slotStages[index])
            opacity: isFront ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 350 } }
        }
    }
}
