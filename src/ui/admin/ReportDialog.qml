import QtQuick
import QtQuick.Controls
import Ombla

// One log report: who sent it and from which device, the note, a chip per
// part and the part shown, in the monospace font on a dark panel.
Popup {
    id: dialog
    objectName: "report-dialog"
    // The report, its parts ({parts, texts, first}) and the list's state.
    property var report
    property var parts: ({ parts: [], texts: [], first: -1 })
    property LogReportsState reports: null
    property int shown: parts.first

    readonly property string shownText: shown >= 0 ? parts.texts[shown] : ""

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(1000, parent ? parent.width - 48 : 1000)
    height: Math.min(720, parent ? parent.height - 48 : 720)
    modal: true
    focus: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: Qt.callLater(function() { if (dialog) dialog.destroy() })

    contentItem: Column {
        spacing: 12
        Item {
            width: parent.width
            height: Math.max(title.implicitHeight, 36)
            Text {
                id: title
                objectName: "report-dialog-title"
                anchors.left: parent.left
                anchors.right: tools.left
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.reports ? dialog.reports.dialogTitle(dialog.report) : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 20
                font.weight: 800
            }
            Row {
                id: tools
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                KitIconButton {
                    objectName: "report-dialog-copy"
                    icon: "content_copy"
                    tooltip: "Copy"
                    size: 36
                    action: function() { dialog.reports.copyText(dialog.shownText) }
                }
                KitIconButton {
                    objectName: "report-dialog-close"
                    icon: "close"
                    tooltip: "Close"
                    size: 36
                    action: function() { dialog.close() }
                }
            }
        }
        Text {
            objectName: "report-dialog-note"
            visible: dialog.report !== undefined && dialog.report.note !== ""
            width: parent.width
            text: visible ? "\"" + dialog.report.note + "\"" : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFF4EEEB"
            font.pixelSize: 14
            font.italic: true
        }
        // One chip per part; a long list scrolls sideways and makes only
        // the chips in view.
        ListView {
            id: chips
            objectName: "report-dialog-parts"
            visible: dialog.parts.parts.length > 0
            width: parent.width
            height: visible ? 36 : 0
            orientation: ListView.Horizontal
            spacing: 8
            clip: true
            model: dialog.parts.parts
            delegate: Rectangle {
                id: chip
                required property string modelData
                required property int index
                readonly property bool selected: index === dialog.shown
                objectName: "report-part-" + modelData
                width: chipText.implicitWidth + 24
                height: 32
                radius: height / 2
                color: selected ? "#FF3A2A2D" : "#FF1E181A"
                border.width: 1
                border.color: selected ? Theme.accent : "#FF3A3134"
                Text {
                    id: chipText
                    anchors.centerIn: parent
                    text: chip.modelData
                    textFormat: Text.PlainText
                    color: chip.selected ? "#FFF4EEEB" : "#FFB8AFAA"
                    font.pixelSize: 13
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: dialog.shown = chip.index
                }
            }
        }
        Text {
            objectName: "report-dialog-empty"
            visible: dialog.parts.parts.length === 0
            text: "This report holds no files."
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        Rectangle {
            visible: dialog.parts.parts.length > 0
            width: parent.width
            height: dialog.availableHeight - y
            radius: 6
            color: "#FF120D0F"
            ListView {
                id: textRows
                objectName: "report-dialog-text"
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                model: dialog.reports ? dialog.reports.rows(dialog.shownText) : []
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: TextEdit {
                    required property string modelData
                    width: textRows.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.WrapAnywhere
                    text: modelData
                    color: "#FFF4EEEB"
                    selectionColor: "#FF5A4548"
                    font.family: LogViewRules.monoFont
                    font.pixelSize: 13
                }
            }
        }
    }
}
