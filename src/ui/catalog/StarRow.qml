import QtQuick
import Ombla

// Five stars for a value: full, half or an empty outline.
Row {
    id: row
    property real value: 0
    property real size: 24
    property color colour: "#FFF5C518"
    Repeater {
        model: RatingLook.kinds(row.value)
        KitIcon {
            required property string modelData
            name: modelData === "full" ? "star" : modelData === "half" ? "star_half" : "star_border"
            size: row.size
            color: modelData === "empty" ? "#66FFFFFF" : row.colour
        }
    }
}
