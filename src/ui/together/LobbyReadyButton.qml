import QtQuick
import Ombla

// "I'm ready" once I am, "Ready" until then; no action while a toggle is
// on its way.
Item {
    id: root
    property bool ready: false
    property bool busy: false
    property var toggle: null
    objectName: "lobby-ready"
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    PrimaryButton {
        id: button
        objectName: "lobby-ready-button"
        label: root.ready ? "I'm ready" : "Ready"
        icon: root.ready ? "check" : "play_arrow"
        action: root.busy || typeof root.toggle !== "function" ? null : root.toggle
    }
}
