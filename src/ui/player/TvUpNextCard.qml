import QtQuick
import Ombla

// The TV's up-next card in its plain form: the label and the seconds left.
Rectangle {
    id: root
    property string label: ""
    property int secondsLeft: 10
    property int total: 10
    objectName: "tv-up-next"
    width: 360
    height: column.height + 32
    radius: 12
    color: "#E6181818"
    Column {
        id: column
        x: 20
        y: 16
        spacing: 6
        Text { text: "Up next"; textFormat: Text.PlainText; color: "#FFA0A0A0"; font.pixelSize: 16 }
        Text { text: root.label; textFormat: Text.PlainText; color: "white"; font.pixelSize: 20; font.bold: true }
        Text {
            objectName: "tv-up-next-seconds"
            text: root.secondsLeft + " s"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 16
        }
    }
}
