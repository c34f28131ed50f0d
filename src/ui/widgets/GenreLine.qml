import QtQuick
import Ombla

// The first genres on one line, parted by grey bullets.
Text {
    id: root
    property var genres: []
    property real fontSize: 14
    property int maxCount: 3

    readonly property string plain: KitRules.genreText(genres, maxCount)
    visible: plain.length > 0
    width: visible ? implicitWidth : 0
    height: visible ? implicitHeight : 0
    // The names are escaped before they are styled: server text is never markup.
    text: KitRules.genreStyled(genres, maxCount)
    textFormat: Text.StyledText
    color: "white"
    font.pixelSize: fontSize
    elide: Text.ElideRight
    maximumLineCount: 1
}
