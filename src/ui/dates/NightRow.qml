import QtQuick
import QtQuick.Controls
import Ombla

// One title of a night's timeline with the break after it: a drag handle
// when it can move, the poster, name, times on everyone's clock and its
// state, a remove button when it can go; the break a menu for the creator.
Item {
    id: item
    property var row: ({})
    property real rowHeight: 96
    property real breakHeight: 30
    property color statusColor: "#FFB8AFAA"
    signal dragStarted()
    signal dropped(real centreY)
    signal removeAsked()
    signal breakChosen(int minutes)

    objectName: "night-row-" + row.key
    height: rowHeight + (row.last ? 0 : breakHeight)
    z: handle.drag.active ? 10 : 0

    Rectangle {
        id: card
        width: parent.width
        height: item.rowHeight
        radius: 10
        color: "#FF1E191B"
        opacity: row.faded ? 0.55 : 1
        border.width: row.playing ? 2 : 0
        border.color: Theme.accent
        Row {
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            Item {
                width: 24
                height: 66
                visible: row.movable === true
                Text {
                    anchors.centerIn: parent
                    text: "⋮⋮"
                    color: "#FFB8AFAA"
                    font.pixelSize: 16
                }
                MouseArea {
                    id: handle
                    objectName: "night-handle-" + row.index
                    anchors.fill: parent
                    cursorShape: Qt.SizeVerCursor
                    drag.target: item
                    drag.axis: Drag.YAxis
                    onPressed: item.dragStarted()
                    onReleased: item.dropped(item.y + item.rowHeight / 2)
                }
            }
            ArtView {
                width: 44
                height: 66
                path: row.poster !== undefined && row.poster !== null ? row.poster : ""
                artWidth: Art.bucket(88)
                label: row.name || ""
                layer.enabled: true
            }
            Column {
                width: card.width - 8 - (row.movable ? 34 : 0) - 54 - (row.removable ? 44 : 0) - 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 3
                Text {
                    width: parent.width
                    text: row.name || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                }
                Text {
                    objectName: "night-times-" + row.index
                    width: parent.width
                    text: row.times || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
                Text {
                    objectName: "night-status-" + row.index
                    text: row.status || ""
                    textFormat: Text.PlainText
                    color: item.statusColor
                    font.pixelSize: 12
                }
            }
        }
        CircleIconButton {
            objectName: "night-remove-" + row.index
            visible: row.removable === true
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            size: 32
            icon: "close"
            tooltip: "Remove"
            action: function() { item.removeAsked() }
        }
    }
    Item {
        visible: !row.last
        y: item.rowHeight
        width: parent.width
        height: item.breakHeight
        Row {
            x: 40
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Text { text: "☕"; font.pixelSize: 12; visible: row.breakEditable === true }
            Text {
                id: breakText
                objectName: "night-break-" + row.index
                text: row.breakLabel || ""
                textFormat: Text.PlainText
                color: row.breakEditable ? "#FFB8AFAA" : "#FF857B77"
                font.pixelSize: 12
                font.underline: row.breakEditable === true
                MouseArea {
                    anchors.fill: parent
                    enabled: row.breakEditable === true
                    cursorShape: Qt.PointingHandCursor
                    hoverEnabled: true
                    ToolTip.visible: containsMouse
                    ToolTip.text: "Change the break"
                    onClicked: breaks.open()
                }
                Popup {
                    id: breaks
                    objectName: "night-breaks-" + row.index
                    y: breakText.height + 4
                    padding: 6
                    background: Rectangle { color: "#FF2A2426"; radius: 8 }
                    contentItem: Column {
                        Repeater {
                            model: [0, 5, 10, 15, 20, 30]
                            Rectangle {
                                required property int modelData
                                objectName: "break-option-" + modelData
                                width: 130
                                height: 30
                                radius: 4
                                color: optionMouse.containsMouse ? "#FF3A3336" : "transparent"
                                Text {
                                    x: 8
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: (modelData === row.breakMin ? "✓ " : "   ") + DateRules.breakLabel(modelData)
                                    color: "white"
                                    font.pixelSize: 13
                                }
                                MouseArea {
                                    id: optionMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    onClicked: { breaks.close(); item.breakChosen(modelData) }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
