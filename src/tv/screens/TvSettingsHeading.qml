import QtQuick
import Ombla

// A section title of the TV settings pages.
Item {
    property alias text: title.text
    width: parent ? parent.width : implicitWidth
    implicitHeight: 56 + title.implicitHeight + 18
    Text {
        id: title
        y: 56
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 40
        font.weight: Font.Bold
    }
}
