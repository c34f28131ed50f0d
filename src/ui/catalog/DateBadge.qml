import QtQuick
import Ombla

// The month over the day of a date, in the look's accent colour.
Rectangle {
    id: badge
    property var time: new Date()
    readonly property var words: CardRules.dateBadge(time)

    width: 46
    height: column.implicitHeight + 10
    radius: 6
    color: Theme.accent
    Column {
        id: column
        anchors.centerIn: parent
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: badge.words.month
            textFormat: Text.PlainText
            color: "#FF0B0809"
            font.pixelSize: 10
            font.bold: true
            font.letterSpacing: 1
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: badge.words.day
            textFormat: Text.PlainText
            color: "#FF0B0809"
            font.pixelSize: 18
            font.weight: 900
        }
    }
}
