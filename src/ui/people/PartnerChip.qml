import QtQuick
import Ombla

PeopleChip {
    objectName: "partner-chip"
    text: "Partner"
    chipColor: "#FFFF6FA8"
    icon: "favorite"
}
