import QtQuick
import Ombla

OmblaButton {
    fill: "#996D6D6E"
    hoverFill: "#666D6D6E"
    foreground: "white"
}
