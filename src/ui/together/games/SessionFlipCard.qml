import QtQuick
import Ombla

// A rating card turning over from its back to its face: 900 ms about its
// vertical axis, overshooting a little at both ends, in perspective. The
// back (the face-down card) is itself turned by half a turn, so it reads
// right while it shows.
Item {
    id: card
    property Component face: null
    property int duration: 900
    property real depth: 0.0012
    property real t: 0
    width: 230
    height: 200

    function easeInOutBack(x) {
        var c1 = 1.70158, c2 = c1 * 1.525
        return x < 0.5 ? (Math.pow(2 * x, 2) * ((c2 + 1) * 2 * x - c2)) / 2
                       : (Math.pow(2 * x - 2, 2) * ((c2 + 1) * (x * 2 - 2) + c2) + 2) / 2
    }
    // From pi (the back) to 0 (the face).
    readonly property real angle: Math.PI * (1 - easeInOutBack(t))
    readonly property bool showingBack: angle >= Math.PI / 2

    NumberAnimation on t { from: 0; to: 1; duration: card.duration }

    Item {
        anchors.fill: parent
        transform: DepthTurn {
            angle: card.angle * 180 / Math.PI
            axis: Qt.vector3d(0, 1, 0)
            origin: Qt.point(card.width / 2, card.height / 2)
            depth: card.depth
        }
        Loader {
            anchors.fill: parent
            sourceComponent: card.face
            visible: !card.showingBack
        }
        Item {
            objectName: "flip-back"
            anchors.fill: parent
            visible: card.showingBack
            transform: DepthTurn {
                angle: 180
                axis: Qt.vector3d(0, 1, 0)
                origin: Qt.point(card.width / 2, card.height / 2)
                depth: 0
            }
            FaceDownCard { anchors.centerIn: parent }
        }
    }
}
