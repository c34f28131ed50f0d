import QtQuick
import Ombla

// The root of the view tree: the application frame under a key that
// changes with every palette swap, so a new look rebuilds everything below.
Item {
    id: app
    // Set by the app's own window: start the background services after the
    // first frame.
    property bool startsServices: false
    readonly property bool servicesStarted: rootState.servicesStarted

    RootViewState {
        id: rootState
        startsServices: app.startsServices
        window: app.Window.window
    }

    EntryWatch {
        id: lookFrame
        entry: "lookFrameProvider"
    }

    readonly property bool swapping: lookFrame.hasValue && lookFrame.value.swapping
    readonly property int lookCount: lookFrame.hasValue ? lookFrame.value.count : 0
    readonly property string frameKey: "look-" + lookCount
    readonly property var router: rootState.router
    // The application frame in place now (none during a swap frame).
    readonly property Item frame: frames.count > 0 ? frames.itemAt(0) : null

    readonly property Item swapFrame: swapLoader.item

    Loader {
        id: swapLoader
        anchors.fill: parent
        active: app.swapping
        sourceComponent: LookSwapFrame {}
    }

    Repeater {
        id: frames
        model: app.swapping ? [] : [app.frameKey]
        delegate: AppFrame {
            objectName: modelData
            width: app.width
            height: app.height
            router: app.router
        }
    }
}
