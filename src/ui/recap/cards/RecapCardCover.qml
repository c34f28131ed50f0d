import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombla

RecapCardColumn {
    property var content: ({})
    RecapCardFree { freeParts: 3 }
    Label { text: content.title; textFormat: Text.PlainText; color: "#E6FFFFFF"; font.pixelSize: 34; font.weight: Font.ExtraBold }
    RecapCardBig { text: content.year; pixelSize: 156; letterSpacing: -6 }
    Item { implicitHeight: 22 }
    Item {
        visible: (content.avatars || []).length > 0
        implicitHeight: 68
        Layout.fillWidth: true
        Repeater {
            model: content.avatars || []
            Rectangle {
                x: 48 * index
                z: 100 - index
                width: 68; height: 68; radius: 34
                color: "#FF1A1012"
                UserAvatar { anchors.centerIn: parent; size: 64; name: modelData.name; avatar: modelData.avatar }
            }
        }
    }
    Item { implicitHeight: 14; visible: (content.avatars || []).length > 0 }
    Label {
        visible: (content.avatars || []).length > 0
        Layout.fillWidth: true
        text: content.names; textFormat: Text.PlainText; font.pixelSize: 22; font.weight: Font.Bold
        wrapMode: Text.WordWrap
    }
    RecapCardFree { freeParts: 2 }
    RecapCardProse { Layout.fillWidth: true; text: content.tagline }
}
