import QtQuick

// The frame of the TV pages: given the path of the current address and
// the page to show inside it.
Item {
    property string path
    default property alias content: body.data
    Item {
        id: body
        anchors.fill: parent
    }
}
