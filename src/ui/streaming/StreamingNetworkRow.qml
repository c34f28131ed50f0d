import QtQuick
import Ombla

// One network in the streaming block: its status with an icon, and how it
// was measured and when.
Row {
    id: networkRow
    property var row: ({})
    spacing: 12

    KitIcon {
        objectName: "network-icon"
        name: networkRow.row.icon === "check" ? "check_circle"
              : networkRow.row.icon === "download" ? "download"
              : networkRow.row.icon === "clock" ? "schedule" : "help_outline"
        size: 22
        color: networkRow.row.tint === "mint" ? "#FF6FF0D2"
               : networkRow.row.tint === "accent" ? Theme.accent : "#FF857B77"
    }
    Column {
        width: networkRow.width - 34
        spacing: 2
        Text {
            objectName: "network-line"
            width: parent.width
            textFormat: Text.StyledText
            text: "<b>" + networkRow.row.label + "</b>  ·  " + networkRow.row.status
                  + (networkRow.row.here ? "<font color=\"#FF857B77\">  (you are here)</font>" : "")
            color: "#FFF4EEEB"
            font.pixelSize: 15
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "network-detail"
            visible: networkRow.row.detail !== undefined && networkRow.row.detail !== ""
            text: networkRow.row.detail !== undefined ? networkRow.row.detail : ""
            textFormat: Text.PlainText
            color: "#FF9C928D"
            font.pixelSize: 13
        }
    }
}
