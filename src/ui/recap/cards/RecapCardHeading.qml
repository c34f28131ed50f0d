import QtQuick
import QtQuick.Controls

Label {
    textFormat: Text.PlainText
    font.pixelSize: 40
    font.weight: Font.Black
    font.letterSpacing: -1
    lineHeight: 1.05
}
