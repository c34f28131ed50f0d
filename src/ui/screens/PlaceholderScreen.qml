import QtQuick
import QtQuick.Controls
import Ombla

// The stand-in of a screen that is still to be built: it shows plainly which
// screen the route opened, the address and what the route passes.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: route && route.screen ? route.screen : ""

    readonly property var argLines: {
        var args = route && route.args ? route.args : {}
        return Object.keys(args).sort().map(function(k) {
            var v = args[k]
            return k + ": " + (v === undefined || v === null ? "none" : String(v))
        })
    }

    Column {
        x: Theme.pageGutter(screen.width)
        y: ShellRules.pageTop
        spacing: 10
        Label {
            text: screen.route ? screen.route.screen || "" : ""
            color: "white"
            font.pixelSize: 32
            font.weight: Font.DemiBold
        }
        Label {
            text: screen.route ? screen.route.location || "" : ""
            color: Theme.accent
            font.pixelSize: 16
        }
        Repeater {
            model: screen.argLines
            Label {
                text: modelData
                color: Theme.data.fieldLabel
                font.pixelSize: 14
            }
        }
    }
}
