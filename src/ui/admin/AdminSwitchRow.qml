import QtQuick
import QtQuick.Controls
import Ombla

// A switch line of the admin settings: title over its subtitle, the switch
// at the end. The switch shows the server's value; a flip hands the new
// value on and goes back to showing the server's until it answers.
Item {
    id: row
    property string title: ""
    property string subtitle: ""
    property bool value: false
    property bool enabled_: true
    property bool compact: false
    // The switch's view key.
    property string key: ""
    property var changedAction: null

    implicitHeight: Math.max(lines.implicitHeight, toggle.implicitHeight)

    Column {
        id: lines
        width: row.width - toggle.width - 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: row.key + "-title"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            color: row.enabled_ ? "#FFF4EEEB" : "#FF9C928D"
            font.pixelSize: row.compact ? 14 : 15
            font.weight: row.compact ? 500 : 600
            wrapMode: Text.Wrap
        }
        Text {
            objectName: row.key + "-subtitle"
            visible: row.subtitle !== ""
            width: parent.width
            text: row.subtitle
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: toggle
        objectName: row.key
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        enabled: row.enabled_
        checked: row.value
        onToggled: {
            var next = checked
            checked = Qt.binding(function() { return row.value })
            if (typeof row.changedAction === "function")
                row.changedAction(next)
        }
    }
}
