import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RecapCardColumn {
    id: body
    property var content: ({})
    readonly property var titles: content.titles || []
    RecapCardFree {}
    RecapCardKicker { text: content.kicker }
    Item { implicitHeight: 8 }
    RecapCardHeading { Layout.fillWidth: true; text: content.heading }
    Item { implicitHeight: 26 }
    Grid {
        Layout.fillWidth: true
        columns: 3
        columnSpacing: 16
        rowSpacing: 18
        Repeater {
            model: body.titles
            Column {
                width: (body.width - 32) / 3
                spacing: 8
                RecapCardPoster { width: parent.width; height: width * 1.5; title: modelData; radius: 10 }
                Label {
                    width: parent.width
                    text: modelData.name; textFormat: Text.PlainText
                    font.pixelSize: 14; font.weight: Font.Bold; elide: Text.ElideRight; maximumLineCount: 1
                }
            }
        }
    }
    RecapCardFree {}
    RecapCardProse {
        visible: content.startName !== ""
        Layout.fillWidth: true
        // Two runs of plain text: the name is the server's and stays plain.
        text: "Where it started: " + content.startName + (content.startDate !== "" ? ", " + content.startDate : "")
    }
}
