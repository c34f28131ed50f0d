import QtQuick
import QtQuick.Controls

Label {
    textFormat: Text.PlainText
    opacity: 0.7
    font.pixelSize: 13
    font.weight: Font.ExtraBold
    font.letterSpacing: 2.2
}
