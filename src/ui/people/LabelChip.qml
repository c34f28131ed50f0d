import QtQuick
import Ombla

// How the user knows a connection, in muted grey.
PeopleChip {
    property var label: null
    objectName: "label-chip"
    text: label ? label.text : ""
    chipColor: "#FFB8AFAA"
}
