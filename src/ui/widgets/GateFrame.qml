import QtQuick
import QtQuick.Controls
import Ombla

// The common layout of the compatibility screens: a page-coloured surface
// over the whole window, taking all input, with a centred column.
Rectangle {
    id: frame
    property string icon: ""
    property string title: ""
    property string body: ""
    default property alias buttons: buttonRow.data
    color: Theme.background

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Column {
        id: column
        width: Math.min(460, frame.width - 48)
        anchors.centerIn: parent
        spacing: 18
        Rectangle {
            width: 64
            height: 64
            radius: 32
            anchors.horizontalCenter: parent.horizontalCenter
            gradient: Gradient {
                GradientStop { position: 0; color: Theme.slot(7) }
                GradientStop { position: 1; color: Theme.slot(8) }
            }
            KitIcon { anchors.centerIn: parent; name: frame.icon; size: 32; color: "#FF0B0809" }
        }
        Text {
            objectName: "gate-title"
            width: parent.width
            text: frame.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "white"
            font.pixelSize: 26
            font.weight: 800
        }
        Text {
            objectName: "gate-body"
            width: parent.width
            text: frame.body
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            lineHeight: 1.5
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        // Two buttons at most, which fit the column side by side.
        Row {
            id: buttonRow
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
        }
    }
}
