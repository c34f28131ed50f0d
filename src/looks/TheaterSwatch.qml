import QtQuick
import QtQuick.Controls
import Ombla

// One choice of the theme picker: a chip in the theme's drape colours (a
// faint white one for "None"), bordered in its trim when selected.
Item {
    id: swatch
    property string label: ""
    property bool selected: false
    // The theme shown (drape at 90 %, drapeShadow, trim), or null for "None".
    property var theme: null
    signal tapped()

    implicitWidth: text.implicitWidth + 28
    implicitHeight: 34
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: selected

    Rectangle {
        id: box
        anchors.fill: parent
        radius: 10
        color: swatch.theme ? "transparent" : "#14FFFFFF"
        gradient: swatch.theme ? drapes : null
        border.width: swatch.selected ? 2 : 1
        border.color: swatch.selected ? (swatch.theme ? swatch.theme.trim : "white") : "#22FFFFFF"
        Behavior on border.width { NumberAnimation { duration: 180 } }
        Behavior on border.color { ColorAnimation { duration: 180 } }
        Gradient {
            id: drapes
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: swatch.theme ? swatch.theme.drape : "transparent" }
            GradientStop { position: 1; color: swatch.theme ? swatch.theme.drapeShadow : "transparent" }
        }
    }
    Text {
        id: text
        anchors.centerIn: parent
        text: swatch.label
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 13
        font.weight: swatch.selected ? Font.Bold : Font.Medium
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: swatch.tapped()
    }
}
