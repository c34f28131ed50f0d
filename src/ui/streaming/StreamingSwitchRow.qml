import QtQuick
import QtQuick.Controls
import Ombla

// A switch of the streaming block: title over its explanation, the switch
// at the end of the row.
Item {
    id: switchRow
    property string title: ""
    property string subtitle: ""
    property bool value: false
    property var changedAction: null
    height: visible ? Math.max(lines.implicitHeight, toggle.implicitHeight) : 0

    Column {
        id: lines
        width: switchRow.width - toggle.width - 12
        spacing: 2
        Text {
            width: parent.width
            text: switchRow.title
            textFormat: Text.PlainText
            color: "#FFF4EEEB"
            font.pixelSize: 15
            font.weight: 600
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: switchRow.subtitle
            textFormat: Text.PlainText
            color: "#FF9C928D"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
    Switch {
        id: toggle
        objectName: "switch"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        checked: switchRow.value
        onToggled: {
            if (typeof switchRow.changedAction === "function")
                switchRow.changedAction(checked)
            checked = Qt.binding(function() { return switchRow.value })
        }
    }
}
