import QtQuick

// A small swatch and its text, as narrow as its content.
Row {
    property color swatch: "white"
    property string text: ""
    spacing: 6
    Rectangle { width: 10; height: 10; radius: 2; color: parent.swatch; anchors.verticalCenter: parent.verticalCenter }
    Text {
        text: parent.text
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 12
    }
}
