import QtQuick
import Ombla

// One big reaction's run over the whole player: the drawing fades in, plays
// and fades out, with the sender's line at the top. Calm shows the still
// picture for the shorter time.
Item {
    id: root
    property string kind: "confetti"
    property string emoji: ""
    property string name: ""
    property string avatar: ""
    property bool calm: false
    property real v: 0
    readonly property real envelope: ReactionViews.bigEnvelope(v)

    Item {
        objectName: "big-" + root.kind + (root.calm ? "-calm" : "")
        anchors.fill: parent
        BigReactionPainter {
            objectName: "big-reaction-drawing"
            anchors.fill: parent
            kind: root.kind
            calm: root.calm
            progress: root.v
            opacity: root.envelope
        }
    }
    BigReactionSender {
        anchors.horizontalCenter: parent.horizontalCenter
        y: 34
        opacity: root.envelope
        emoji: root.emoji
        name: root.name
        avatar: root.avatar
    }
    NumberAnimation on v  {
        from: 0
        to: 1
        duration: root.calm ? 1800 : 3400
        running: true
    }
}
