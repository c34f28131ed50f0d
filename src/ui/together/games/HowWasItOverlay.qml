import QtQuick
import QtQuick.Controls
import Ombla

// The sealed star rating after a title watched together: pick half stars
// and a line, send it sealed, wait in front of a face-down card until
// everyone has rated, then the reveal. One face per stage of the rating.
Item {
    id: root
    property string title: ""
    // The other joined participants (UserRef), without the user.
    property var people: []
    property int myId: 0
    // Picked so far; 0 is none. Kept while the overlay lives, so a failed
    // submit comes back with the same stars.
    property real picked: 0
    property string note: ""

    EntryWatch { id: rating; entry: "sessionRatingProvider" }
    readonly property string stage: rating.hasValue ? rating.value.stage : "idle"
    readonly property var game: rating.hasValue ? rating.value : null

    function submit() {
        if (root.picked <= 0 || !rating.holder)
            return
        rating.holder.rate(root.note, root.picked)
    }

    // The faces cross-fade over 380 ms, the incoming one growing from 94 %.
    Repeater {
        model: ["open", "waiting", "revealed"]
        Item {
            id: face
            required property string modelData
            readonly property bool current: root.stage === modelData
            anchors.fill: parent
            visible: opacity > 0
            opacity: current ? 1 : 0
            scale: current ? 1 : 0.94
            Behavior on opacity { NumberAnimation { duration: 380 } }
            Behavior on scale { NumberAnimation { duration: 380; easing.type: Easing.OutCubic } }
            Loader {
                anchors.centerIn: parent
                active: face.visible
                sourceComponent: face.modelData === "open" ? openFace
                               : face.modelData === "waiting" ? waitingFace : revealedFace
            }
        }
    }

    Component {
        id: openFace
        Column {
            objectName: "rate-open"
            spacing: 16
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "How was it?"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 40
                font.weight: Font.Black
            }
            Text {
                objectName: "rate-subtitle"
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.title + " · just for you, until "
                      + (root.people.length <= 1 ? "you both rate" : "everyone rates")
                textFormat: Text.PlainText
                color: "#FF9A918D"
                font.pixelSize: 16
            }
            SessionStarPicker {
                objectName: "rate-stars"
                anchors.horizontalCenter: parent.horizontalCenter
                value: root.picked
                size: 52
                onPicked: (stars) => root.picked = stars
            }
            TextField {
                objectName: "rating-note"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 420
                maximumLength: 140
                horizontalAlignment: Text.AlignHCenter
                placeholderText: "One line about it (optional)"
                placeholderTextColor: "#80FFFFFF"
                color: "white"
                font.pixelSize: 16
                background: Rectangle {
                    implicitHeight: 44
                    radius: 12
                    color: "#1AFFFFFF"
                    border.width: 1
                    border.color: "#33FFFFFF"
                }
                text: root.note
                onTextChanged: root.note = text
                onAccepted: root.submit()
                Component.onCompleted: forceActiveFocus()
            }
            Text {
                objectName: "rate-error"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: root.game !== null && root.game.error !== undefined && root.game.error !== null
                text: visible ? root.game.error : ""
                textFormat: Text.PlainText
                color: "#FFFFB4A9"
                font.pixelSize: 14
            }
            Button {
                objectName: "rate-submit"
                anchors.horizontalCenter: parent.horizontalCenter
                enabled: root.picked > 0
                onClicked: root.submit()
                contentItem: Row {
                    spacing: 8
                    KitIcon { name: "lock"; size: 20; color: "black"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "Rate it"
                        textFormat: Text.PlainText
                        color: "black"
                        font.pixelSize: 16
                        font.bold: true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                background: Rectangle {
                    implicitWidth: 140
                    implicitHeight: 44
                    radius: 22
                    color: "white"
                    opacity: parent.enabled ? 1 : 0.4
                }
            }
        }
    }

    Component {
        id: waitingFace
        Column {
            objectName: "rate-waiting"
            spacing: 18
            FaceDownCard { anchors.horizontalCenter: parent.horizontalCenter }
            ShimmerText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: GameLook.waitingLine(root.people)
            }
            Text {
                objectName: "rate-gave"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "You gave it " + (root.game && root.game.stars !== undefined && root.game.stars !== null
                                        ? root.game.stars : 0).toFixed(1)
                      + " ★ · sealed until everyone rates"
                textFormat: Text.PlainText
                color: "#FF9A918D"
                font.pixelSize: 15
            }
        }
    }

    Component {
        id: revealedFace
        SessionRatingReveal {
            objectName: "rate-revealed"
            reveal: root.game && root.game.reveal ? root.game.reveal : null
            myId: root.myId
            words: GameLook.wordsFor(root.people)
        }
    }
}
