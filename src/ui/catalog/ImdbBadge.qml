import QtQuick
import QtQuick.Controls
import Ombla

// The IMDb rating with one decimal; the vote count in the tooltip.
Row {
    id: badge
    property real rating: 0
    property var votes: undefined
    property real size: 15
    readonly property string tooltip: CardRules.imdbTooltip(votes)
    spacing: 6
    Rectangle {
        objectName: "imdb-chip"
        width: chipText.implicitWidth + 10
        height: chipText.implicitHeight + 3
        radius: 3
        color: "#FFF5C518"
        anchors.verticalCenter: parent.verticalCenter
        Text {
            id: chipText
            anchors.centerIn: parent
            text: "IMDb"
            textFormat: Text.PlainText
            color: "black"
            font.pixelSize: badge.size - 3
            font.weight: 900
            font.letterSpacing: -0.3
        }
    }
    Text {
        objectName: "imdbRating"
        text: CardRules.oneDecimal(badge.rating)
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: badge.size
        font.bold: true
        anchors.verticalCenter: parent.verticalCenter
    }
    HoverHandler { id: hoverImdb }
    ToolTip.visible: hoverImdb.hovered
    ToolTip.text: tooltip
}
