import QtQuick
import QtQuick.Window

Window {
    id: root
    width: 1440
    height: 900
    visible: true
    color: "#0b0b0f"
    title: "Ombla"

    Text {
        anchors.centerIn: parent
        color: "#e8e8ee"
        font.pixelSize: 28
        text: "Ombla"
    }
}
