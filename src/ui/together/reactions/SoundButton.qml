import QtQuick
import QtQuick.Controls
import Ombla

// One sound of the panel: its emoji over its name, a gold star when
// starred. A tap plays it; a right-click or a long press stars it and
// never plays it.
Item {
    id: root
    property string soundId: ""
    property string name: ""
    property string emoji: ""
    property bool starred: false
    property string tooltip: ""
    signal tapped()
    signal star()
    width: 86
    height: 64
    scale: tap.pressed ? 0.92 : hover.hovered ? 1.05 : 1.0
    Behavior on scale { NumberAnimation { duration: 110; easing.type: Easing.OutCubic } }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
    TapHandler {
        id: tap
        acceptedButtons: Qt.LeftButton
        onTapped: root.tapped()
        onLongPressed: root.star()
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) root.star()
    }
    ToolTip.visible: hover.hovered
    ToolTip.delay: 700
    ToolTip.text: tooltip

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: hover.hovered ? "#33FFFFFF" : "#1AFFFFFF"
    }
    Column {
        anchors.centerIn: parent
        width: parent.width - 10
        spacing: 2
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.emoji !== "" ? root.emoji : "🔊"
            textFormat: Text.PlainText
            font.pixelSize: 24
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#D9FFFFFF"
            font.pixelSize: 11
        }
    }
    Text {
        objectName: "sound-star"
        visible: root.starred
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 4
        text: "★"
        color: "#FFF5C518"
        font.pixelSize: 12
    }
}
