import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

// What a picture drawn off screen stands in: text that sets no colour of
// its own (a Label) is white, in the theme's font with its emoji
// fallbacks (set by the renderer), on a dark theme. Nothing in it moves.
Control {
    padding: 0
    Material.theme: Material.Dark
    Material.foreground: "white"
    palette.windowText: "white"
    palette.text: "white"
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true
}
