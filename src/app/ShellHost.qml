import QtQuick
import Ombla

// A shell's place in the root navigator: the shell's frame with a navigator
// of its own. Moving between the shell's routes changes only the page inside.
//
// The host is a focus scope, like each page inside it: the root navigator
// gives the focus to its current host after building it, and a plain item
// would take that focus from the control the page focused while it was
// being built (the TV home's first card, when its rows are there at once).
FocusScope {
    id: host
    property var entry: null
    property var router: null
    readonly property Item navigator: loader.item ? loader.item.navigator : null

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        sourceComponent: host.entry && host.entry.shell === "tv" ? tvShell : desktopShell
    }

    Component {
        id: desktopShell
        AppShell {
            property alias navigator: inner
            path: host.entry ? host.entry.path : ""
            pageArgs: host.entry && host.entry.pages.length > 0
                      ? host.entry.pages[host.entry.pages.length - 1].args : ({})
            router: host.router
            pageFlickable: inner.currentItem && inner.currentItem.screen
                           && inner.currentItem.screen.pageFlickable !== undefined
                           ? inner.currentItem.screen.pageFlickable : null
            RouteNavigator {
                id: inner
                objectName: "desktopNavigator"
                anchors.fill: parent
                entries: host.entry ? host.entry.pages : []
                router: host.router
            }
        }
    }

    Component {
        id: tvShell
        TvShell {
            property alias navigator: inner
            path: host.entry ? host.entry.path : ""
            RouteNavigator {
                id: inner
                objectName: "tvNavigator"
                anchors.fill: parent
                entries: host.entry ? host.entry.pages : []
                router: host.router
            }
        }
    }
}
