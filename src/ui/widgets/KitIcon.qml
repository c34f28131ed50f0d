import QtQuick
import Ombla

// One icon of the kit's rounded icon set, by name.
Text {
    property string name: ""
    property real size: 24
    text: KitRules.glyph(name)
    font.family: "Material Icons"
    font.pixelSize: size
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
}
