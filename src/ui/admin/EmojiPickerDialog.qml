import QtQuick
import QtQuick.Controls
import Ombla

// Picks one tray entry: ask(done) gives done(the emoji or the custom
// emoji's ":token:"), or undefined when cancelled.
AdminDialog {
    id: dialog
    objectName: "emoji-picker-dialog"
    property var catalog: null
    readonly property var custom: PacksViews.pickerCustom(catalog)
    heading: "Pick a reaction"
    bodyWidth: 440
    bodyHeight: Math.min(area.contentHeight, 360)
    destroyOnClose: true

    component Cell: Rectangle {
        id: cell
        property string value: ""
        default property alias face: faceHolder.data
        objectName: "pick-" + value
        width: 48
        height: 48
        radius: 8
        color: cellMouse.containsMouse ? "#26FFFFFF" : "transparent"
        Item {
            id: faceHolder
            anchors.fill: parent
        }
        MouseArea {
            id: cellMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: dialog.finish(cell.value)
        }
    }

    Flickable {
        id: area
        width: 440
        height: parent.height
        contentWidth: width
        contentHeight: cells.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
        Column {
            id: cells
            width: area.width
            spacing: 10
            Flow {
                width: parent.width
                Repeater {
                    model: PacksViews.pickerGlyphs()
                    delegate: Cell {
                        required property string modelData
                        value: modelData
                        Text {
                            anchors.centerIn: parent
                            text: modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 28
                        }
                    }
                }
            }
            Text {
                visible: dialog.custom.length > 0
                text: "CUSTOM"
                textFormat: Text.PlainText
                color: "#FF857B77"
                font.pixelSize: 11
                font.weight: 700
                font.letterSpacing: 1.2
            }
            Flow {
                width: parent.width
                Repeater {
                    model: dialog.custom
                    delegate: Cell {
                        required property var modelData
                        value: modelData.token
                        CustomEmojiImage {
                            anchors.centerIn: parent
                            item: modelData
                            size: 32
                        }
                    }
                }
            }
        }
    }

    actions: [
        AdminTextButton {
            objectName: "picker-cancel"
            label: "Cancel"
            onClicked: dialog.close()
        }
    ]
}
