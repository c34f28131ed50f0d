import QtQuick
import Ombla

// "What should we watch tonight?": opens the tonight sheet.
Rectangle {
    id: button
    objectName: "tonight-button"
    readonly property bool hovered: mouse.containsMouse

    width: row.implicitWidth + 32
    height: 46
    radius: height / 2
    color: hovered ? Qt.rgba(1, 1, 1, 0.16) : Qt.rgba(1, 1, 1, 0.08)
    Behavior on color { ColorAnimation { duration: 160 } }
    Accessible.role: Accessible.Button
    Accessible.name: "What should we watch tonight?"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "🍿"
            textFormat: Text.PlainText
            font.pixelSize: 18
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "What should we watch tonight?"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: sheet.open()
    }
    TonightSheet { id: sheet; opener: button }
}
