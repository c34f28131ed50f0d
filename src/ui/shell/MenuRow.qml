import QtQuick
import QtQuick.Controls
import Ombla

// One entry of the account menu: a muted icon, a gap, the label.
Row {
    property string icon: ""
    property string label: ""
    spacing: 12
    KitIcon {
        name: parent.icon
        size: 20
        color: "#FFB8AFAA"
        anchors.verticalCenter: parent.verticalCenter
    }
    Label {
        text: parent.label
        textFormat: Text.PlainText
        color: "#FFF4EEEB"
        font.pixelSize: 14
        anchors.verticalCenter: parent.verticalCenter
    }
}
