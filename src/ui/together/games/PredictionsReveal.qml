import QtQuick
import QtQuick.Controls
import Ombla

// The predictions step after the title: every prediction opens as a letter,
// one `stagger` after the other, the user's own first; the others are
// judged under their letters. Once every prediction has its verdict the
// winner line says who picks next, the winners get a crown, and confetti.
Item {
    id: root
    property int userId: 0
    property int stagger: 900

    EntryWatch { id: game; entry: "predictionsProvider" }
    readonly property var view: game.hasValue ? game.value.view : null
    readonly property var letters: view ? GameLook.letters(view, userId) : []
    readonly property bool group: view ? GameLook.groupGame(view) : false
    readonly property var winners: view ? GameLook.winners(view) : []
    readonly property bool decided: view !== null && view.revealed && view.allJudged
    // The letters' count as its own property: it changes only when a
    // prediction comes or goes, so a new view does not make the letters again.
    property int letterCount: 0
    onLettersChanged: if (letters.length !== letterCount) letterCount = letters.length
    Component.onCompleted: letterCount = letters.length
    readonly property string winnerLine: decided ? GameLook.winnerLine(view, userId) : ""

    Flickable {
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        clip: true
        Column {
            id: column
            x: 24
            y: 24
            width: parent.width - 48
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "🔮 The predictions"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 34
                font.weight: Font.Black
            }
            Item { width: 1; height: 22 }
            Flow {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, root.letters.length * 336)
                spacing: 36
                // Room for the crowns above the letters.
                topPadding: 48
                // Counted, not listed: a new view (a verdict coming in)
                // updates the letters without making them again.
                Repeater {
                    model: root.letterCount
                    PredictionLetter {
                        required property int index
                        prediction: root.letters[index]
                        own: prediction.user.id === root.userId
                        delay: index * root.stagger
                        crowned: root.decided && root.winners.indexOf(prediction.user.id) >= 0
                        userId: root.userId
                        group: root.group
                        onJudged: (verdict) => { if (game.holder) game.holder.judge(prediction.id, verdict) }
                    }
                }
            }
            Item { width: 1; height: root.group ? 22 : 0 }
            VerdictGrid {
                visible: root.group
                anchors.horizontalCenter: parent.horizontalCenter
                letters: root.letters
                userId: root.userId
            }
            Item { width: 1; height: 28 }
            Item {
                width: parent.width
                height: Math.max(40, line.implicitHeight)
                Text {
                    id: line
                    objectName: "winner-line"
                    visible: root.decided
                    anchors.centerIn: parent
                    text: root.winnerLine
                    textFormat: Text.PlainText
                    color: "#FFF5C518"
                    font.pixelSize: 34
                    font.bold: true
                    scale: visible ? 1 : 0.4
                    Behavior on scale { NumberAnimation { duration: 500; easing.type: Easing.OutElastic } }
                }
            }
        }
    }

    Loader {
        anchors.fill: parent
        active: root.decided && root.winners.length > 0
        sourceComponent: Confetti { count: 90 }
    }
}
