import QtQuick
import Ombla

// A dark panel with softened corners stacking the views given to it.
Rectangle {
    id: root
    default property alias content: stack.data
    implicitWidth: parent ? parent.width : 400
    implicitHeight: stack.implicitHeight + 16
    radius: 14
    color: "#FF1C1719"
    border.color: "#14FFFFFF"

    Column {
        id: stack
        x: 16
        y: 8
        width: root.width - 32
    }
}
