import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RowLayout {
    property var content: ({})
    spacing: 0
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignBottom
        spacing: 0
        Label { text: content.title; textFormat: Text.PlainText; color: "#E6FFFFFF"; font.pixelSize: 24; font.weight: Font.ExtraBold }
        RecapCardBig { text: content.year; pixelSize: 104; letterSpacing: -4 }
        Item { implicitHeight: 10 }
        Repeater {
            model: content.facts || []
            Label {
                topPadding: 4
                text: modelData; textFormat: Text.PlainText; font.pixelSize: 18; font.weight: Font.Bold
            }
        }
    }
    Item { implicitWidth: 18; visible: (content.posters || []).length > 0 }
    Column {
        visible: (content.posters || []).length > 0
        Layout.preferredWidth: 130
        Layout.alignment: Qt.AlignBottom
        spacing: 12
        Repeater {
            model: content.posters || []
            RecapCardPoster { width: 130; height: 195; title: modelData; radius: 8 }
        }
    }
}
