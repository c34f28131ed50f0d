import QtQuick

// The label of an art placeholder (its parent): centred with 8 px of
// padding, at a tenth of the box's width within 11 to 22 px, at most three
// lines with an ellipsis. Made by the placeholder once it has a label.
Text {
    anchors.fill: parent
    anchors.margins: 8
    visible: parent.label.length > 0
    text: parent.label
    textFormat: Text.PlainText
    color: "#FFB8AFAA"
    font.weight: 700
    font.pixelSize: Math.max(11, Math.min(22, parent.width / 10))
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    wrapMode: Text.Wrap
    maximumLineCount: 3
    elide: Text.ElideRight
}
