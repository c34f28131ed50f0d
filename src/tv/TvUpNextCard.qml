import QtQuick
import QtQuick.Shapes
import Ombla

// The "Up next" card near the end of an episode: the next item's picture
// with a ring that fills while the seconds run out, its name, and what OK
// and Back do. The player places it and runs the countdown.
Rectangle {
    id: root
    property string label: ""
    property string image: ""
    property var seed: undefined
    property int secondsLeft: 10
    property int total: 10
    readonly property real fill: total > 0 ? Math.min(Math.max((total - secondsLeft) / total, 0), 1) : 0
    objectName: "tv-up-next"
    width: 820
    height: 180 + 2 * 24
    radius: 20
    color: "#F0141414"

    Rectangle {
        id: picture
        x: 24
        y: 24
        width: 320
        height: 180
        radius: 12
        clip: true
        color: "#FF222222"
        ArtView {
            anchors.fill: parent
            path: root.image
            artWidth: 640
            seed: root.seed
        }
        Rectangle {
            anchors.centerIn: parent
            width: 96
            height: 96
            radius: 48
            color: "#99000000"
        }
        Shape {
            objectName: "tv-up-next-ring"
            readonly property real fill: root.fill
            anchors.centerIn: parent
            width: 96
            height: 96
            ShapePath {
                strokeColor: "#59FFFFFF"
                strokeWidth: 8
                fillColor: "transparent"
                PathAngleArc { centerX: 48; centerY: 48; radiusX: 44; radiusY: 44; startAngle: 0; sweepAngle: 360 }
            }
            ShapePath {
                strokeColor: "#FFFFB53D"
                strokeWidth: 8
                fillColor: "transparent"
                capStyle: ShapePath.RoundCap
                PathAngleArc { centerX: 48; centerY: 48; radiusX: 44; radiusY: 44; startAngle: -90; sweepAngle: 360 * root.fill }
            }
        }
        Text {
            objectName: "tv-up-next-seconds"
            anchors.centerIn: parent
            text: String(root.secondsLeft)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 40
            font.bold: true
        }
    }
    Column {
        anchors.left: picture.right
        anchors.leftMargin: 28
        anchors.right: parent.right
        anchors.rightMargin: 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Text {
            text: "Up next"
            textFormat: Text.PlainText
            color: "#FFFFB53D"
            font.pixelSize: 26
            font.bold: true
        }
        Text {
            objectName: "tv-up-next-label"
            width: parent.width
            text: root.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 2
            color: "white"
            font.pixelSize: 34
            font.bold: true
        }
        Text {
            width: parent.width
            text: "OK plays it now \u00B7 Back keeps watching"
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#FFB8AFAA"
            font.pixelSize: 22
        }
    }
}
