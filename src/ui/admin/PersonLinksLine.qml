import QtQuick
import Ombla

// One grey line of a person's links on the people list: connections, who
// invited them and requests waiting. Nothing without a summary for them.
Text {
    id: line
    property var userId: 0
    objectName: "person-links-" + userId
    readonly property string summary: links.hasValue ? AdminPeople.linksLine(links.value, userId) : ""
    visible: summary !== ""
    text: summary
    textFormat: Text.PlainText
    elide: Text.ElideRight
    color: "#FF857B77"
    font.pixelSize: 12

    EntryWatch { id: links; entry: "adminLinksProvider" }
}
