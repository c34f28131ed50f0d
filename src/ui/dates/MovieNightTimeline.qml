import QtQuick
import QtQuick.Controls
import Ombla

// A date's line-up as a timeline: each title with its times on everyone's
// clock, its state and who has it, the breaks between them. Its creator
// reorders rows by their handle, changes breaks, adds and removes titles
// and saves the whole line-up for everyone.
Popup {
    id: dialog
    property var date: null
    property Item snackHost: null
    signal finished()

    objectName: "movie-night-timeline"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(680, parent ? parent.width - 48 : 680)
    height: Math.min(760, body.implicitHeight + 48, parent ? parent.height - 48 : 760)
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: finished()

    readonly property real rowHeight: 96
    readonly property real breakHeight: 30

    NightTimelineController {
        id: night
        date: dialog.date
        snackHost: dialog.snackHost
    }
    Component {
        id: titlePickerComponent
        MovieTitlePicker { onFinished: destroy() }
    }

    function toneColor(tone) {
        if (tone === "accent") return Theme.accent
        if (tone === "dim") return "#FF857B77"
        if (tone === "warning") return "#FFFFC56B"
        if (tone === "ready") return "#FF6FF0D2"
        return "#FFB8AFAA"
    }

    contentItem: Flickable {
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: !dragging
        property bool dragging: false
        Column {
            id: body
            width: parent.width
            spacing: 12
            Item {
                width: parent.width
                height: 36
                Text {
                    objectName: "night-heading"
                    anchors.verticalCenter: parent.verticalCenter
                    text: night.heading
                    color: "white"
                    font.pixelSize: 22
                    font.weight: 800
                }
                CircleIconButton {
                    objectName: "night-close"
                    anchors.right: parent.right
                    size: 34
                    icon: "close"
                    tooltip: "Close"
                    action: function() { dialog.close() }
                }
            }
            Text {
                objectName: "night-start"
                width: parent.width
                text: night.startLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                font.pixelSize: 14
                font.bold: true
            }
            Repeater {
                model: night.warnings
                Text {
                    required property var modelData
                    width: body.width
                    text: "⚠ " + modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFFFC56B"
                    font.pixelSize: 13
                }
            }
            Item {
                id: list
                objectName: "night-list"
                width: parent.width
                height: night.rows.length * (dialog.rowHeight + dialog.breakHeight) - (night.rows.length > 0 ? dialog.breakHeight : 0)
                Repeater {
                    model: night.rows
                    NightRow {
                        required property var modelData
                        required property int index
                        row: modelData
                        width: list.width
                        rowHeight: dialog.rowHeight
                        breakHeight: dialog.breakHeight
                        y: index * (dialog.rowHeight + dialog.breakHeight)
                        statusColor: dialog.toneColor(modelData.tone)
                        onDragStarted: body.parent.dragging = true
                        onDropped: function(centreY) {
                            body.parent.dragging = false
                            var to = Math.max(0, Math.min(night.rows.length - 1,
                                Math.floor(centreY / (dialog.rowHeight + dialog.breakHeight))))
                            if (!night.move(modelData.index, to))
                                y = modelData.index * (dialog.rowHeight + dialog.breakHeight)
                        }
                        onRemoveAsked: night.remove(modelData.index)
                        onBreakChosen: function(minutes) { night.setBreak(modelData.index, minutes) }
                    }
                }
            }
            Row {
                spacing: 8
                Text { text: "🌙"; font.pixelSize: 16 }
                Text {
                    objectName: "night-done"
                    text: night.doneLine
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                SecondaryButton {
                    objectName: "night-add"
                    visible: night.showAdd
                    compact: true
                    label: "Add a title"
                    action: night.canAdd ? function() {
                        var pick = titlePickerComponent.createObject(dialog.parent)
                        pick.chosen.connect(function(card) { night.addTitle(card) })
                        pick.open()
                    } : null
                }
                AccentButton {
                    objectName: "night-save"
                    visible: night.editable && night.dirty
                    compact: true
                    label: night.saveLabel
                    action: night.saving ? null : function() { night.save() }
                }
            }
        }
    }
}
