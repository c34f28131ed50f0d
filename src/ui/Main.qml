import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Ombla

// The main window. Start-up shows it empty and dark first, then, once the
// registry of shared state exists, runs the root view inside it.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1440
    height: 900
    visible: false
    title: "Ombla"
    color: Theme.background
    font.family: Theme.data.fontFamily

    // Set by start-up when the root view may run.
    property bool rootReady: false
    readonly property Item root: rootLoader.item

    // The app has only a dark theme; the system's light setting does not
    // reach it.
    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.background: Theme.background

    Loader {
        id: rootLoader
        anchors.fill: parent
        active: window.rootReady
        sourceComponent: OmblaApp {
            startsServices: true
        }
    }
}
