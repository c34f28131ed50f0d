import QtQuick
import QtQuick.Controls
import Ombla

// One verdict as a round emoji button; selected it is ringed, filled and a
// little larger. Inert while `active` is false.
Item {
    id: root
    property string verdict: "right"
    property bool selected: false
    property bool active: true
    signal tapped()
    objectName: "verdict-" + verdict
    width: 24 + 20 + 8
    height: width

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: root.selected ? "#33FFFFFF" : "transparent"
        border.width: 2
        border.color: root.selected ? "#FFFFFFFF" : "#33FFFFFF"
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.color { ColorAnimation { duration: 200 } }
    }
    Text {
        anchors.centerIn: parent
        text: GameLook.verdictEmoji(root.verdict)
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 24
        scale: root.selected ? 1.2 : 1
        Behavior on scale { NumberAnimation { duration: 200 } }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        enabled: root.active
        hoverEnabled: true
        cursorShape: root.active ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapped()
    }
    ToolTip.visible: area.containsMouse
    ToolTip.text: GameLook.verdictLabel(root.verdict)
}
