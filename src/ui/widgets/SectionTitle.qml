import QtQuick
import Ombla

Item {
    id: root
    property string title: ""
    property Component trailing: null
    property real fontSize: 22

    implicitWidth: text.implicitWidth + (tail.active ? 12 + tail.width : 0)
    implicitHeight: Math.max(text.implicitHeight, tail.height)

    Text {
        id: text
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, root.width - (tail.active ? tail.width + 12 : 0))
        text: root.title
        textFormat: Text.PlainText
        color: "#FFE5E5E5"
        font.pixelSize: root.fontSize
        font.weight: 700
        elide: Text.ElideRight
        maximumLineCount: 1
    }
    Loader {
        id: tail
        anchors.verticalCenter: parent.verticalCenter
        x: text.width + 12
        active: root.trailing !== null
        sourceComponent: root.trailing
    }
}
