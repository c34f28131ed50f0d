import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombla

// The one screen of an import: the found videos with what the server said
// about each, the move-or-copy choice and the import button. It shows the
// import's state and owns none, so closing it never stops a scan or an
// import; opening it again shows where the import stands.
Popup {
    id: sheet
    objectName: "import-sheet"
    readonly property alias view: importView

    anchors.centerIn: Overlay.overlay
    width: Math.min(760, (Overlay.overlay ? Overlay.overlay.width : 840) - 80)
    height: Math.min(640, (Overlay.overlay ? Overlay.overlay.height : 704) - 64)
    modal: true
    dim: true
    padding: 0
    // Files being placed keep the sheet open.
    closePolicy: importView.closeEnabled ? (Popup.CloseOnEscape | Popup.CloseOnPressOutside)
                                         : Popup.NoAutoClose
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 8 }

    ImportView { id: importView }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: "#1FFFFFFF"
    }

    component Empty: Item {
        property bool busy: false
        BusyIndicator {
            objectName: "import-empty-spinner"
            anchors.centerIn: parent
            visible: parent.busy
            running: visible
        }
        Column {
            anchors.centerIn: parent
            visible: !parent.busy
            spacing: 10
            KitIcon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "download"
                size: 40
                color: "#FF857B77"
            }
            Text {
                objectName: "import-drop-hint"
                text: "Drop files or folders here, or add them below."
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
        }
    }

    component RowTile: Item {
        id: tile
        required property var row
        property ImportView view: null
        objectName: "import-row-" + row.name
        implicitHeight: Math.max(lines.implicitHeight, 32) + 20

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            spacing: 14
            Item {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                BusyIndicator {
                    anchors.fill: parent
                    visible: tile.row.spinning
                    running: visible
                    padding: 0
                }
                KitIcon {
                    objectName: "badge-icon"
                    anchors.centerIn: parent
                    visible: !tile.row.spinning
                    name: tile.row.icon
                    size: 22
                    color: tile.row.color
                }
            }
            ColumnLayout {
                id: lines
                Layout.fillWidth: true
                spacing: 3
                Text {
                    Layout.fillWidth: true
                    text: tile.row.name
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: 700
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Text {
                    objectName: "detail"
                    Layout.fillWidth: true
                    text: tile.row.detail
                    textFormat: Text.PlainText
                    color: tile.row.color
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                ProgressBar {
                    objectName: "progress"
                    Layout.fillWidth: true
                    Layout.topMargin: 4
                    visible: tile.row.working
                    indeterminate: tile.row.progress <= 0
                    value: tile.row.progress
                }
            }
            Row {
                visible: tile.row.linkShown
                spacing: 2
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Link anyway"
                    textFormat: Text.PlainText
                    color: "#FFF4EEEB"
                    font.pixelSize: 13
                }
                // Usable while the import is busy too: the choice is the
                // user's, the controller takes it at any time.
                CheckBox {
                    objectName: tile.row.linkShown ? "link-" + tile.row.name : ""
                    checked: tile.row.link
                    onToggled: tile.view.setLink(tile.row.path, checked)
                }
            }
        }
    }

    contentItem: ColumnLayout {
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.leftMargin: 24
            Layout.rightMargin: 16
            spacing: 12
            KitIcon {
                name: "drive_folder_upload"
                size: 26
                color: "white"
            }
            Text {
                Layout.fillWidth: true
                text: "Import files"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
                font.weight: 800
            }
            CircleIconButton {
                objectName: "import-close"
                size: 36
                icon: "close"
                tooltip: "Close"
                enabled: importView.closeEnabled
                opacity: enabled ? 1 : 0.4
                action: function() { sheet.close() }
            }
        }
        Text {
            objectName: "import-status"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            text: importView.statusLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FF9C928D"
            font.pixelSize: 14
        }
        Text {
            objectName: "import-error"
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: importView.error.length > 0
            text: importView.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFF5A5F"
            font.pixelSize: 14
        }
        Divider { Layout.topMargin: 16 }
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Empty {
                anchors.fill: parent
                visible: rowList.count === 0
                busy: importView.busy
            }
            ListView {
                id: rowList
                objectName: "import-rows"
                anchors.fill: parent
                clip: true
                model: importView.rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Column {
                    required property var modelData
                    required property int index
                    width: rowList.width
                    RowTile {
                        width: parent.width
                        row: parent.modelData
                        view: importView
                    }
                    Rectangle {
                        visible: parent.index < rowList.count - 1
                        x: 24
                        width: parent.width - 48
                        height: 1
                        color: "#14FFFFFF"
                    }
                }
            }
        }
        Divider {}
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: importView.phase === "done"
            spacing: 12
            Text {
                objectName: importView.phase === "done" ? "import-summary" : ""
                Layout.fillWidth: true
                text: importView.summary
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.weight: 700
                elide: Text.ElideRight
            }
            AccentButton {
                objectName: "import-done"
                compact: true
                label: "Done"
                action: function() { sheet.close() }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 16
            Layout.leftMargin: 24
            Layout.rightMargin: 24
            visible: importView.phase !== "done"
            spacing: 10
            SecondaryButton {
                objectName: "import-add-files"
                compact: true
                label: "Add files…"
                action: importView.busy ? null : function() { importView.pick(false) }
            }
            SecondaryButton {
                objectName: "import-add-folder"
                compact: true
                label: "Add a folder…"
                action: importView.busy ? null : function() { importView.pick(true) }
            }
            SegmentedChoice {
                objectName: "import-move"
                keyPrefix: "import-move"
                enabled: !importView.busy
                opacity: enabled ? 1 : 0.5
                choices: [{value: "move", label: "Move"}, {value: "copy", label: "Copy (keep the original)"}]
                value: importView.move ? "move" : "copy"
                onPicked: function(value) { importView.setMove(value === "move") }
            }
            Item { Layout.fillWidth: true }
            AccentButton {
                objectName: "import-go"
                compact: true
                label: importView.importLabel
                action: importView.importEnabled ? function() { importView.importAll() } : null
            }
        }
    }
}
