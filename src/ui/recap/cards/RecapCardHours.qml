import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RecapCardColumn {
    property var content: ({})
    RecapCardFree { freeParts: 2 }
    RecapCardKicker { text: content.kicker }
    Item { implicitHeight: 6 }
    RecapCardBig { text: content.big; pixelSize: 150; letterSpacing: -5 }
    Label { text: content.unit; textFormat: Text.PlainText; font.pixelSize: 28; font.weight: Font.ExtraBold }
    Item { implicitHeight: 26; visible: content.sentence !== "" }
    RecapCardProse {
        visible: content.sentence !== ""
        Layout.fillWidth: true; text: content.sentence; font.pixelSize: 21
    }
    RecapCardFree { freeParts: 3 }
    RowLayout {
        visible: (content.stats || []).length > 0
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: content.stats || []
            RecapCardStat { Layout.fillWidth: true; Layout.preferredWidth: 1; value: modelData.value; label: modelData.label }
        }
    }
}
