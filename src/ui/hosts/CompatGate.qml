import QtQuick
import Ombla

// Covers the app with a full-window screen while the app or the server
// must be updated first; the app stays in place underneath, and the
// downloads and the player stay reachable.
Item {
    id: gate
    default property alias content: inner.data
    // Makes the router go to a location, replacing the page stack.
    property var goTo: null
    readonly property alias model: gateModel
    readonly property string screen: gateModel.screen

    function navigate(location) {
        if (typeof goTo === "function")
            goTo(location)
    }

    CompatGateState { id: gateModel }

    Item {
        id: inner
        anchors.fill: parent
    }

    Loader {
        anchors.fill: parent
        active: gate.screen !== "none"
        sourceComponent: gate.screen === "updateApp" ? updateApp : serverTooOld
    }
    Component {
        id: updateApp
        UpdateAppScreen { model: gateModel; navigate: gate.navigate }
    }
    Component {
        id: serverTooOld
        ServerTooOldScreen { model: gateModel; navigate: gate.navigate }
    }
}
