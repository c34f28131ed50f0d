import QtQuick
import Ombla

// A big number over the card's gradient.
GradientText {
    colors: ["white", "#FFFFB53D", "#FFFF4F9A"]
    weight: Font.Black
    lineHeight: 1
}
