import QtQuick
import Ombla

// A switch row of the TV settings pages. It keeps nothing: selecting it
// asks for the opposite value, and it is drawn again from the setting.
TvFocusable {
    id: toggle
    property string title: ""
    property string subtitle: ""
    property bool value: false
    signal changeRequested(bool value)

    label: title
    radius: 20
    focusScale: 1.02
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(52, texts.implicitHeight) + 48
    onSelected: changeRequested(!value)

    Rectangle {
        anchors.fill: parent
        radius: toggle.radius
        color: Theme.slot(3)
    }
    Column {
        id: texts
        anchors.left: parent.left
        anchors.leftMargin: 32
        anchors.right: pill.left
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            objectName: "tvRowTitle"
            width: parent.width
            text: toggle.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 32
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "tvRowSubtitle"
            width: parent.width
            text: toggle.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#B8AFAA"
            font.pixelSize: 26
        }
    }
    Rectangle {
        id: pill
        objectName: "tvTogglePill"
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.verticalCenter: parent.verticalCenter
        width: 96
        height: 52
        radius: 26
        color: toggle.value ? "#FFB53D" : Theme.slot(5)
        Rectangle {
            width: 40
            height: 40
            radius: 20
            y: 6
            x: toggle.value ? pill.width - width - 6 : 6
            color: toggle.value ? "#0B0809" : "#B8AFAA"
            Behavior on x { NumberAnimation { duration: 160 } }
        }
    }
}
