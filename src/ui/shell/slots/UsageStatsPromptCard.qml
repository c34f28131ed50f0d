import QtQuick

// The owner's question about the anonymous daily usage report, on the admin
// overview. Its subsystem has not arrived yet: it takes no room and shows
// nothing.
Item {
    implicitWidth: 0
    implicitHeight: 0
    visible: false
}
