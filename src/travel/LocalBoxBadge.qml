import QtQuick

// The badge that tells a travel box is near. Nothing looks for boxes yet,
// so it stays hidden and takes no room.
Item {
    readonly property bool boxNear: false
    visible: boxNear
    implicitWidth: 0
    implicitHeight: 0
}
