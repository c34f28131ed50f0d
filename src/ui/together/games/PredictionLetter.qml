import QtQuick
import Ombla

// One revealed prediction as a letter: after its delay it shakes three
// times, the flap opens and the paper rises out of the envelope. Once it is
// done the verdict buttons (or, on the user's own, how it was judged) fade in.
Item {
    id: root
    property var prediction: null
    property bool own: false
    property int delay: 0
    property bool crowned: false
    property int userId: 0
    property bool group: false
    signal judged(string verdict)
    objectName: prediction ? "letter-" + prediction.id : "letter"
    width: 300
    height: picture.height + 14 + actions.height

    property real t: 0
    readonly property real total: delay + 1700
    readonly property real s0: delay / total
    readonly property real u: Math.max(0, Math.min(1, (t - s0) / (1 - s0)))
    readonly property real shake: u < 0.25 ? 3 * Math.sin(u / 0.25 * 6 * Math.PI) : 0
    readonly property real open: easeInOut(Math.max(0, Math.min(1, (u - 0.2) / 0.25)))
    readonly property real rise: easeOutCubic(Math.max(0, Math.min(1, (u - 0.42) / 0.58)))
    readonly property bool done: u >= 1

    function easeInOut(x) { return x < 0.5 ? 4 * x * x * x : 1 - Math.pow(-2 * x + 2, 3) / 2 }
    function easeOutCubic(x) { return 1 - Math.pow(1 - x, 3) }

    NumberAnimation on t { from: 0; to: 1; duration: root.total }

    Item {
        id: picture
        width: parent.width
        height: paper.height + 150

        Envelope {
            width: 240
            envelopeLayer: "back"
            opening: root.open
            anchors.bottom: parent.bottom
            x: (parent.width - width) / 2 + root.shake
        }
        PredictionPaper {
            id: paper
            prediction: root.prediction
            own: root.own
            visible: root.open >= 1
            x: (parent.width - width) / 2
            y: parent.height - 150 - height + (1 - root.rise) * 116.4
            transform: Scale {
                origin.x: paper.width / 2
                origin.y: paper.height
                xScale: 0.96 + 0.04 * root.rise
                yScale: 0.96 + 0.04 * root.rise
            }
        }
        Envelope {
            width: 240
            envelopeLayer: "front"
            opening: root.open
            anchors.bottom: parent.bottom
            x: (parent.width - width) / 2 + root.shake
        }
        Text {
            id: crown
            objectName: "crown"
            visible: root.crowned
            anchors.horizontalCenter: parent.horizontalCenter
            property real drop: 0
            y: -40 - 40 * (1 - drop)
            text: "👑"
            textFormat: Text.PlainText
            font.pixelSize: 40
            NumberAnimation on drop { running: root.crowned; from: 0; to: 1; duration: 900; easing.type: Easing.OutBounce }
        }
    }

    Item {
        id: actions
        objectName: "letter-actions"
        y: picture.height + 14
        width: parent.width
        height: root.own ? status.implicitHeight : buttons.height
        opacity: root.done ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }

        Text {
            id: status
            objectName: "letter-status"
            visible: root.own
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.prediction ? GameLook.ownStatus(root.prediction, root.group) : ""
            textFormat: Text.PlainText
            color: "#FF9A918D"
            font.pixelSize: 14
        }
        Row {
            id: buttons
            visible: !root.own
            anchors.horizontalCenter: parent.horizontalCenter
            readonly property string chosen: root.prediction
                ? GameLook.selectedVerdict(root.prediction, root.userId, root.group) : ""
            Repeater {
                model: ["right", "partly", "wrong"]
                Item {
                    required property string modelData
                    width: button.width + 8
                    height: button.height
                    VerdictButton {
                        id: button
                        x: 4
                        verdict: modelData
                        selected: buttons.chosen === modelData
                        active: root.done
                        onTapped: root.judged(modelData)
                    }
                }
            }
        }
    }
}
