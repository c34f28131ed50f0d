import QtQuick
import Ombla

// A person's name followed by the label an admin gave them, on one line;
// the name gives way (with an ellipsis) before the label. Set `user` (a
// User) to take both from the user record.
Item {
    id: line
    property string name: ""
    property string label: ""
    property var user: undefined
    property int fontSize: 15
    property int fontWeight: 700
    property color color: "white"

    readonly property string shownName: user !== undefined ? AdminKit.userName(user) : name
    readonly property string shownLabel: user !== undefined ? AdminKit.userLabel(user) : label

    implicitWidth: nameText.implicitWidth + (labelText.visible ? 8 + labelText.implicitWidth : 0)
    implicitHeight: nameText.implicitHeight

    Text {
        id: nameText
        objectName: "name-with-label-name"
        width: Math.min(implicitWidth,
                        line.width - (labelText.visible ? 8 + labelText.implicitWidth : 0))
        anchors.verticalCenter: parent.verticalCenter
        text: line.shownName
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: line.color
        font.pixelSize: line.fontSize
        font.weight: line.fontWeight
    }
    Text {
        id: labelText
        objectName: "name-with-label-label"
        visible: line.shownLabel !== ""
        x: nameText.width + 8
        width: Math.min(implicitWidth, line.width - x)
        anchors.baseline: nameText.baseline
        text: line.shownLabel
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#FFFFB3C1"
        font.pixelSize: 13
    }
}
