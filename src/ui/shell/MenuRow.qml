import QtQuick
import QtQuick.Controls

// One entry of the account menu: a muted icon, a gap, the label.
Row {
    property url icon
    property string label
    spacing: 12
    Image {
        source: parent.icon
        width: 20
        height: 20
        sourceSize: Qt.size(20, 20)
        anchors.verticalCenter: parent.verticalCenter
    }
    Label {
        text: parent.label
        anchors.verticalCenter: parent.verticalCenter
    }
}
