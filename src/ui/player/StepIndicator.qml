import QtQuick
import Ombla

// Where the end cards stand: one bar per step (done, current, to come) and
// the line "2 of 3 · The predictions" below them.
Column {
    id: root
    property int count: 1
    property int index: 0
    property string caption: ""
    readonly property string line: (index + 1) + " of " + count + " · " + caption
    objectName: "end-steps"
    spacing: 10

    Row {
        anchors.horizontalCenter: parent.horizontalCenter
        Repeater {
            model: root.count
            delegate: Item {
                id: cell
                required property int index
                readonly property bool done: index < root.index
                readonly property bool current: index === root.index
                objectName: "end-step-bar-" + index
                width: bar.width + 6
                height: 5
                Rectangle {
                    id: bar
                    x: 3
                    height: 5
                    radius: 3
                    width: cell.current ? 34 : 18
                    color: cell.current ? Theme.accent
                                        : cell.done ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.55)
                                                    : "#33FFFFFF"
                    Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                    Behavior on color { ColorAnimation { duration: 300; easing.type: Easing.OutCubic } }
                }
            }
        }
    }

    // The step's line cross-fades: the last one fades out over the new one.
    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.max(label.implicitWidth, leaving.implicitWidth)
        height: label.implicitHeight
        Text {
            id: leaving
            anchors.horizontalCenter: parent.horizontalCenter
            opacity: 0
            color: "#FFB8AFAA"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.letterSpacing: 0.3
            textFormat: Text.PlainText
        }
        Text {
            id: label
            objectName: "step-label-" + root.index
            anchors.horizontalCenter: parent.horizontalCenter
            text: root.line
            color: "#FFB8AFAA"
            font.pixelSize: 13
            font.weight: Font.DemiBold
            font.letterSpacing: 0.3
            textFormat: Text.PlainText
        }
        ParallelAnimation {
            id: swap
            NumberAnimation { target: label; property: "opacity"; from: 0; to: 1; duration: 250 }
            NumberAnimation { target: leaving; property: "opacity"; from: 1; to: 0; duration: 250 }
        }
    }
    property string _lastLine: ""
    onLineChanged: {
        if (_lastLine !== "") {
            leaving.text = _lastLine
            swap.restart()
        }
        _lastLine = line
    }
    Component.onCompleted: _lastLine = line
}
