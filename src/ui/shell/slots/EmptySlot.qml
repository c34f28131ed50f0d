import QtQuick

// The place of a view whose subsystem has not arrived yet: it takes no
// room and shows nothing.
Item {
    implicitWidth: 0
    implicitHeight: 0
}
