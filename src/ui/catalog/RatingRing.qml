import QtQuick
import Ombla

// A score out of 10 as a ring filled along its fraction, coloured by band,
// with the score and "/ 10" in its middle.
Item {
    id: ring
    property real score: 0
    property real size: 110
    readonly property color bandColor: TitleRules.ratingColor(score)

    width: size
    height: size

    ProgressRing {
        objectName: "rating-ring"
        anchors.fill: parent
        strokeWidth: 0.08 * ring.size
        color: ring.bandColor
        trackColor: "#FF2E2E2E"
        value: TitleRules.ratingFraction(ring.score)
    }
    Column {
        anchors.centerIn: parent
        Text {
            objectName: "rating-score"
            anchors.horizontalCenter: parent.horizontalCenter
            text: ring.score.toFixed(1)
            font.pixelSize: 0.28 * ring.size
            font.weight: 800
            lineHeight: 1
            color: "white"
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "/ 10"
            font.pixelSize: 0.11 * ring.size
            color: "#FF9E9E9E"
        }
    }
}
