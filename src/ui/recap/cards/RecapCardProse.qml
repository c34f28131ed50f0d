import QtQuick
import QtQuick.Controls

Label {
    textFormat: Text.PlainText
    color: "#DDFFFFFF"
    font.pixelSize: 18
    lineHeight: 1.35
    wrapMode: Text.WordWrap
}
