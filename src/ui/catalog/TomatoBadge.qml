import QtQuick
import QtQuick.Controls
import Ombla

// The Rotten Tomatoes score: a tomato from 60 on, a splat below.
Row {
    id: badge
    property int score: 0
    property real size: 15
    readonly property bool fresh: CardRules.fresh(score)
    spacing: 5
    Item {
        objectName: badge.fresh ? "rt-fresh" : "rt-rotten"
        width: badge.size + 5
        height: width
        anchors.verticalCenter: parent.verticalCenter
        TomatoPainter { anchors.fill: parent; visible: badge.fresh }
        SplatPainter { anchors.fill: parent; visible: !badge.fresh }
    }
    Text {
        text: badge.score + "%"
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: badge.size
        font.bold: true
        anchors.verticalCenter: parent.verticalCenter
    }
    readonly property string tooltip: "Rotten Tomatoes: " + (fresh ? "Fresh" : "Rotten")
    HoverHandler { id: hoverTomato }
    ToolTip.visible: hoverTomato.hovered
    ToolTip.text: tooltip
}
