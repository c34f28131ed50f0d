import QtQuick
import QtQuick.Controls
import Ombla

// One row of the settings page's "Your place": the muted icon, the title
// over the subtitle (or an error in red in its place), then the control;
// a thin line above it.
Item {
    id: line
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property string error: ""
    // The error under the subtitle rather than in its place.
    property bool errorBelow: false
    property alias titleItem: titleLabel
    default property alias control: slot.data
    implicitHeight: Math.max(texts.implicitHeight, slot.childrenRect.height) + 24
    Rectangle {
        width: parent.width
        height: 1
        color: Theme.divider
    }
    KitIcon {
        id: glyph
        x: 16
        y: 14
        name: line.icon
        size: 22
        color: "#FF9C928D"
    }
    Column {
        id: texts
        anchors.left: glyph.right
        anchors.leftMargin: 16
        anchors.right: slot.left
        anchors.rightMargin: 12
        y: 12
        spacing: 3
        Label {
            id: titleLabel
            width: parent.width
            text: line.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFF4EEEB"
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Label {
            width: parent.width
            visible: text !== ""
            text: line.error !== "" && !line.errorBelow ? line.error : line.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: line.error !== "" && !line.errorBelow ? "#FFFF5A5F" : "#FF9C928D"
            font.pixelSize: 13
            lineHeight: 1.4
        }
        Label {
            objectName: "place-line-error"
            width: parent.width
            visible: line.errorBelow && line.error !== ""
            text: line.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFF5A5F"
            font.pixelSize: 13
        }
    }
    Row {
        id: slot
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
