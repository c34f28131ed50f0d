import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ombla

// One line of a log list. Stateless: the using screen keeps `expanded` and
// toggles it from `tap`.
Item {
    id: tile

    // A date-time, shown in local time.
    property var time
    property string level
    property string component
    property string message
    // A JavaScript object, or the JSON text of one (keeps a C++ record's key
    // order); anything else counts as no fields.
    property var fields
    // The line as the copy button puts it on the clipboard.
    property string copyText
    property bool expanded: false

    // Any tap on the row.
    signal tap()

    readonly property bool hasFields: LogViewRules.hasFields(fields)

    // The row's colours and measures, in one place until the theme
    // provides them.
    readonly property color mutedColor: "#FF857B77"
    readonly property color componentColor: "#FFB8AFAA"
    readonly property color messageColor: "#FFF4EEEB"
    readonly property color panelColor: "#FF120D0F"
    readonly property color dividerColor: "#FF2A2326"
    readonly property color noticeColor: "#FF2A2326"
    readonly property int timeColumn: 150
    readonly property int componentColumn: 84
    readonly property int gap: 10

    implicitWidth: 720
    implicitHeight: content.implicitHeight + 17

    function copy() {
        LogViewRules.copyLine(tile.copyText, tile.fields)
        const win = tile.Window.window
        if (win) {
            const at = tile.mapFromItem(null, (win.width - copiedNotice.width) / 2,
                                        win.height - copiedNotice.height - 24)
            copiedNotice.x = at.x
            copiedNotice.y = at.y
        }
        copiedNotice.open()
    }

    MouseArea {
        anchors.fill: parent
        onClicked: tile.tap()
    }

    Column {
        id: content
        x: 12
        y: 8
        width: tile.width - 24
        spacing: 8

        RowLayout {
            width: parent.width
            spacing: tile.gap

            Text {
                objectName: "logTileTime"
                Layout.preferredWidth: tile.timeColumn
                Layout.alignment: Qt.AlignTop
                text: tile.time ? LogViewRules.timeText(tile.time) : ""
                color: tile.mutedColor
                // Monospaced, so the figures of one row stand under another's.
                font.family: LogViewRules.monoFont
                font.pixelSize: 12
                elide: Text.ElideRight
            }

            LogLevelBadge {
                objectName: "logTileBadge"
                Layout.alignment: Qt.AlignTop
                level: tile.level
            }

            Text {
                objectName: "logTileComponent"
                Layout.preferredWidth: tile.componentColumn
                Layout.maximumWidth: tile.componentColumn
                Layout.alignment: Qt.AlignTop
                text: tile.component
                color: tile.componentColor
                font.pixelSize: 13
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }

            Text {
                objectName: "logTileMessage"
                Layout.fillWidth: true
                Layout.preferredWidth: implicitWidth
                Layout.alignment: Qt.AlignTop
                text: tile.message
                textFormat: Text.PlainText
                color: tile.messageColor
                font.pixelSize: 13
                wrapMode: tile.expanded ? Text.Wrap : Text.NoWrap
                maximumLineCount: tile.expanded ? 100000 : 1
                elide: tile.expanded ? Text.ElideNone : Text.ElideRight
            }

            Text {
                objectName: "logTileSummary"
                visible: tile.hasFields && !tile.expanded
                Layout.fillWidth: true
                Layout.preferredWidth: implicitWidth
                Layout.alignment: Qt.AlignTop
                text: visible ? LogViewRules.fieldSummary(tile.fields) : ""
                textFormat: Text.PlainText
                color: tile.mutedColor
                font.pixelSize: 12
                maximumLineCount: 1
                elide: Text.ElideRight
            }

            Text {
                objectName: "logTileChevron"
                visible: tile.hasFields
                Layout.alignment: Qt.AlignTop
                text: "▾"
                color: tile.mutedColor
                font.pixelSize: 14
                // Points up while the fields are open.
                rotation: tile.expanded ? 180 : 0
            }
        }

        Rectangle {
            objectName: "logTileFieldsPanel"
            visible: tile.expanded
            // Starts under the badge column.
            x: tile.timeColumn + tile.gap
            width: parent.width - x
            height: Math.max(fieldsView.implicitHeight, copyButton.height) + 20
            radius: 6
            color: tile.panelColor

            TextEdit {
                id: fieldsView
                objectName: "logTileFields"
                x: 10
                y: 10
                width: parent.width - copyButton.width - 30
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: tile.expanded ? LogViewRules.fieldsText(tile.fields) : ""
                color: tile.componentColor
                selectionColor: "#FF5A4548"
                font.family: LogViewRules.monoFont
                font.pixelSize: 13
            }

            Item {
                id: copyButton
                objectName: "logTileCopy"
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 6
                width: 28
                height: 28

                Accessible.role: Accessible.Button
                Accessible.name: "Copy line"

                // Two overlapping sheets, the usual copy mark.
                Rectangle {
                    x: 7
                    y: 5
                    width: 12
                    height: 14
                    radius: 2
                    color: "transparent"
                    border.width: 1.5
                    border.color: copyArea.containsMouse ? tile.messageColor : tile.mutedColor
                }
                Rectangle {
                    x: 11
                    y: 9
                    width: 12
                    height: 14
                    radius: 2
                    color: tile.panelColor
                    border.width: 1.5
                    border.color: copyArea.containsMouse ? tile.messageColor : tile.mutedColor
                }

                MouseArea {
                    id: copyArea
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: tile.copy()
                }

                ToolTip.visible: copyArea.containsMouse
                ToolTip.text: "Copy line"
                ToolTip.delay: 500
            }
        }
    }

    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: tile.dividerColor
    }

    // The short notice after a copy, shown at the bottom of the window.
    ToolTip {
        id: copiedNotice
        objectName: "logTileCopied"
        text: "Copied"
        timeout: 4000
        delay: 0
        closePolicy: Popup.NoAutoClose
    }
}
