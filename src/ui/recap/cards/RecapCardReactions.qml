import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RecapCardColumn {
    property var content: ({})
    RecapCardFree {}
    RecapCardKicker { text: "FAVOURITE REACTIONS" }
    Item { implicitHeight: 14 }
    Label { visible: content.emojis !== ""; text: content.emojis; textFormat: Text.PlainText; font.pixelSize: 64; lineHeight: 1.1 }
    Item { implicitHeight: 18; visible: content.total !== "" }
    RecapCardBig { visible: content.total !== ""; text: content.total; pixelSize: 110; letterSpacing: -4 }
    Label { visible: content.total !== ""; text: content.totalWord; textFormat: Text.PlainText; font.pixelSize: 24; font.weight: Font.ExtraBold }
    RecapCardFree {}
    Rectangle {
        visible: !!content.moment
        Layout.fillWidth: true
        radius: 20
        color: Qt.rgba(1, 1, 1, 0.1)
        border.width: 1
        border.color: "#22FFFFFF"
        implicitHeight: moment.implicitHeight + 32
        RowLayout {
            id: moment
            anchors.fill: parent
            anchors.margins: 16
            spacing: 18
            RecapCardPoster { Layout.preferredWidth: 92; Layout.preferredHeight: 138; title: content.moment ? content.moment.title : null; radius: 8 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                RecapCardKicker { text: "THE MOMENT" }
                Item { implicitHeight: 6 }
                Label {
                    Layout.fillWidth: true
                    text: content.moment ? content.moment.title.name : ""; textFormat: Text.PlainText
                    font.pixelSize: 24; font.weight: Font.Black; lineHeight: 1.1
                    wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
                }
                Item { implicitHeight: 4 }
                Label {
                    Layout.fillWidth: true
                    text: content.moment ? content.moment.details : ""; textFormat: Text.PlainText
                    color: "#FFB8AFAA"; font.pixelSize: 15
                }
            }
        }
    }
}
