import QtQuick
import QtQuick.Shapes
import Ombla

// The first character of a name on the warm gradient.
Item {
    id: root
    property string name: ""
    property real size: 40
    width: size
    height: size

    DiagonalDisc {
        anchors.fill: parent
        from: "#FFFFB53D"
        to: "#FFFF4F9A"
    }
    Text {
        objectName: "initialsText"
        anchors.centerIn: parent
        text: KitRules.initials(root.name)
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: root.size / 2
        font.weight: 800
    }
}
