import QtQuick
import Ombla

// The app must be updated before it can be used with this server.
GateFrame {
    id: screen
    objectName: "compat-update-app"
    property var model: null
    property var navigate: null
    icon: "system_update"
    title: "Update Ombla to keep watching"
    body: model ? model.body : ""

    AccentButton {
        objectName: "compat-update-now"
        icon: "arrow_upward"
        label: screen.model ? screen.model.buttonLabel : ""
        action: screen.model && screen.model.buttonEnabled ? function() { screen.model.press() } : null
    }
    SecondaryButton {
        objectName: "compat-downloads"
        icon: "download_done"
        label: "Your downloads"
        action: function() { if (typeof screen.navigate === "function") screen.navigate("/downloads") }
    }
}
