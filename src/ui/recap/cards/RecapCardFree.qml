import QtQuick
import QtQuick.Layouts

Item {
    property real freeParts: 1
    Layout.preferredHeight: parent && parent.freeShare
                            ? parent.freeShare.free * freeParts / parent.freeShare.parts : 0
}
