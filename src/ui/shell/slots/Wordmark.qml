import QtQuick
import Ombla

// The name of the app as a picture of text, until the kit's mark arrives.
Text {
    property real markHeight: 34
    text: "OMBLA"
    color: Theme.accent
    font.pixelSize: markHeight * 0.8
    font.weight: Font.Black
    font.letterSpacing: 2
    height: markHeight
    verticalAlignment: Text.AlignVCenter
}
