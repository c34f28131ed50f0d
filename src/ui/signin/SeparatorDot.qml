import QtQuick

// The "·" between the links of a row.
Text {
    text: "·"
    textFormat: Text.PlainText
    color: "#FF857B77"
    font.pixelSize: 14
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined
}
