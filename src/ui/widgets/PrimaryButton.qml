import QtQuick
import Ombla

OmblaButton {
    fill: "white"
    hoverFill: "#FFD9D9D9"
    foreground: "black"
}
