import QtQuick
import Ombla

// The server must be updated before this app can be used with it.
GateFrame {
    id: screen
    objectName: "compat-server-too-old"
    property var model: null
    property var navigate: null
    icon: "dns"
    title: "This server needs an update"
    body: model ? model.body : ""

    AccentButton {
        objectName: "compat-open-updates"
        visible: !!screen.model && screen.model.isAdmin
        icon: "system_update"
        label: "Open Updates"
        action: function() { if (typeof screen.navigate === "function") screen.navigate("/admin/updates") }
    }
    SecondaryButton {
        objectName: "compat-downloads"
        icon: "download_done"
        label: "Your downloads"
        action: function() { if (typeof screen.navigate === "function") screen.navigate("/downloads") }
    }
}
