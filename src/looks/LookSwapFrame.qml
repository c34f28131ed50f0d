import QtQuick
import Ombla

// Shown for the one frame in which the palette is replaced: the page colour
// of the new look and nothing else.
Rectangle {
    objectName: "lookSwapFrame"
    color: Theme.background
}
