import QtQuick
import Ombla

// The accent follows the look: palette slots 7 and 8.
OmblaButton {
    leading: null
    fill: Theme.slot(7)
    hoverFill: Theme.slot(8)
    foreground: "#FF0B0809"
}
