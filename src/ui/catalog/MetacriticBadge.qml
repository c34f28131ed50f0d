import QtQuick
import QtQuick.Controls
import Ombla

// The Metacritic score in its band's colour.
Rectangle {
    id: badge
    property int score: 0
    property real size: 15
    objectName: CardRules.metacriticKey(score)
    width: size + 9
    height: width
    radius: 3
    color: CardRules.metacriticColor(score)
    Text {
        anchors.centerIn: parent
        text: badge.score
        textFormat: Text.PlainText
        color: CardRules.metacriticDarkText(badge.score) ? "black" : "white"
        font.pixelSize: badge.size - 2
        font.weight: 900
    }
    readonly property string tooltip: "Metacritic"
    HoverHandler { id: hoverMc }
    ToolTip.visible: hoverMc.hovered
    ToolTip.text: tooltip
}
