import QtQuick
import Ombla

// One star by how much of it is filled: 1 or more full, 0.5 or more half,
// anything less an empty outline; gold from half a star on.
KitIcon {
    property real fill: 0
    readonly property string kind: fill >= 1 ? "full" : fill >= 0.5 ? "half" : "empty"
    name: kind === "full" ? "star" : kind === "half" ? "star_half" : "star_border"
    color: fill >= 0.5 ? "#FFF5C518" : "#61FFFFFF"
}
