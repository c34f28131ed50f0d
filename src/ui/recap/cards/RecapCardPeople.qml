import QtQuick
import QtQuick.Layouts

RecapCardColumn {
    property var content: ({})
    RecapCardFree {}
    RecapCardKicker { text: "THE PEOPLE" }
    Item { implicitHeight: 8 }
    RecapCardHeading { text: "Who was on\nthe couch" }
    Item { implicitHeight: 30 }
    Repeater {
        model: content.rows || []
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 0
            RecapCardPersonRow { Layout.fillWidth: true; row: modelData }
            Item { implicitHeight: 16 }
        }
    }
    RecapCardFree {}
}
