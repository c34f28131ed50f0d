import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Ombla

ApplicationWindow {
    id: window
    width: 1440
    height: 900
    visible: true
    title: "Ombla"
    color: Theme.background
    font.family: Theme.data.fontFamily

    // The app has only a dark theme; the system's light setting does not
    // reach it.
    Material.theme: Material.Dark
    Material.accent: Theme.accent
    Material.background: Theme.background

    OmblaApp {
        anchors.fill: parent
    }
}
