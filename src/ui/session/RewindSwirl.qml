import QtQuick
import Ombla

// The swirl shown while everyone counts down to the rewound position: it
// winds once over 1400 ms, grows in and settles at 40 % opacity.
Item {
    id: root
    property int seconds: 10
    property real v: 0
    readonly property real e: SessionViews.ease("outCubic", v)
    width: 240
    height: 240

    NumberAnimation on v { from: 0; to: 1; duration: 1400; running: true }

    Item {
        objectName: "rewind-swirl"
        anchors.fill: parent
        opacity: Math.max(0, Math.min(1, 1 - 0.6 * root.v))
        scale: 0.8 + 0.4 * root.e
        SwirlPainter {
            anchors.fill: parent
            t: root.e
        }
        Text {
            anchors.centerIn: parent
            text: "\u2212" + root.seconds + " s"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 30
            font.weight: Font.Black
        }
    }
}
