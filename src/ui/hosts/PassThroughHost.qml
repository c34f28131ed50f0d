import QtQuick

// An app-wide host whose subsystem has not arrived yet: it lays out the view
// inside it unchanged and adds nothing.
Item {
    default property alias content: inner.data
    Item {
        id: inner
        anchors.fill: parent
    }
}
