import QtQuick

// A closed envelope dropping into place: once, over 800 ms with an elastic
// curve, from half its size and 16 px above, wobbling a little past its size.
Item {
    id: root
    default property alias content: holder.data
    property real v: 0
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    NumberAnimation on v { from: 0; to: 1; duration: 800; easing.type: Easing.OutElastic }
    Item {
        id: holder
        width: childrenRect.width
        height: childrenRect.height
        scale: 0.5 + 0.5 * root.v
        transform: Translate { y: -(1 - root.v) * 16 }
    }
}
