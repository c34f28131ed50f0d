import QtQuick
import Ombla

// A focusable row of the TV settings pages: icon, title, an optional
// subtitle under it and an optional action word at the right end.
TvFocusable {
    id: row
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property string trailing: ""

    label: title
    radius: 20
    focusScale: 1.02
    width: parent ? parent.width : implicitWidth
    implicitHeight: Math.max(40, texts.implicitHeight) + 48

    Rectangle {
        anchors.fill: parent
        radius: row.radius
        color: Theme.slot(3)
    }
    KitIcon {
        id: glyph
        x: 32
        anchors.verticalCenter: parent.verticalCenter
        name: row.icon
        size: 40
        color: "white"
    }
    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 24
        anchors.right: action.left
        anchors.rightMargin: 24
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            objectName: "tvRowTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 32
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "tvRowSubtitle"
            width: parent.width
            visible: row.subtitle !== ""
            text: row.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#B8AFAA"
            font.pixelSize: 26
        }
    }
    Text {
        id: action
        objectName: "tvRowTrailing"
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.verticalCenter: parent.verticalCenter
        text: row.trailing
        textFormat: Text.PlainText
        color: "#B8AFAA"
        font.pixelSize: 28
        font.weight: Font.DemiBold
    }
}
