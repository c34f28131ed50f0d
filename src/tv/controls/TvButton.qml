import QtQuick
import Ombla

// The pill button of every TV command: the accent gradient with dark text
// when primary, the raised surface with white text otherwise.
TvFocusable {
    id: button
    property string text: ""
    property string icon: ""
    property bool primary: false
    property bool compact: false
    readonly property color ink: primary ? "#0B0809" : "white"

    label: text
    radius: 999
    focusScale: 1.05
    implicitWidth: row.implicitWidth + (compact ? 56 : 80)
    implicitHeight: row.implicitHeight + (compact ? 28 : 40)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.slot(3)
        visible: !button.primary
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        visible: button.primary
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Theme.slot(9) }
            GradientStop { position: 0.35; color: Theme.slot(7) }
            GradientStop { position: 1; color: Theme.slot(11) }
        }
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 14
        KitIcon {
            visible: button.icon !== ""
            name: button.icon
            size: button.compact ? 32 : 40
            color: button.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            objectName: "tvButtonText"
            text: button.text
            color: button.ink
            font.pixelSize: button.compact ? 28 : 32
            font.weight: Font.Bold
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
