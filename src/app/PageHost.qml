import QtQuick
import Ombla

// One page of a navigator: an opaque page that loads the route's screen and
// hands it what the route passes. A screen takes the whole page as `route`
// and each argument it declares a property for.
//
// The page is a focus scope: the navigator gives the focus to its current
// page, and through the loader it reaches whatever the screen focused
// itself (a screen's own key handling would otherwise lose the keys to
// this frame).
FocusScope {
    id: host
    property var entry: null
    property var router: null
    readonly property Item screen: loader.item
    property alias color: background.color

    Rectangle {
        id: background
        anchors.fill: parent
        color: Theme.background
    }

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        // The identity includes the screen, so the source never changes.
        source: host.entry ? "qrc:/Ombla/" + host.entry.screen + ".qml" : ""
        onLoaded: host.apply()
    }

    onEntryChanged: apply()

    function apply() {
        var it = loader.item
        if (!it || !entry)
            return
        if ("router" in it)
            it.router = router
        if ("route" in it)
            it.route = entry
        var args = entry.args || {}
        for (var k in args) {
            if (k in it)
                it[k] = args[k]
        }
    }
}
