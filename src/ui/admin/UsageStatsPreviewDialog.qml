import QtQuick
import QtQuick.Controls
import Ombla

// "What we send": the whole report exactly as the server would send it
// now, and the server's record of recent sends. Both are read when it
// opens; it goes away once closed.
AdminDialog {
    id: dialog
    objectName: "usage-stats-dialog"
    heading: "What we send"
    bodyWidth: 560
    bodyHeight: Math.min(560, column.implicitHeight)
    destroyOnClose: true

    EntryWatch { id: preview; entry: "adminMetricsPreviewProvider" }
    EntryWatch { id: history; entry: "adminMetricsHistoryProvider" }

    readonly property string reportText: preview.hasValue ? AdminSettingsViews.usagePreviewText(preview.value) : ""
    readonly property var sends: history.hasValue ? AdminSettingsViews.usageSends(history.value) : []

    Flickable {
        width: parent.width
        height: parent.height
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            width: parent.width
            spacing: 12
            Text {
                width: parent.width
                text: "This is the whole report, exactly as it would be sent now. Counts are ranges, not exact numbers."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            BusyIndicator {
                visible: !preview.hasValue && preview.error === ""
                running: visible
                anchors.horizontalCenter: parent.horizontalCenter
            }
            Text {
                objectName: "usage-stats-failure"
                visible: !preview.hasValue && preview.error !== ""
                width: parent.width
                text: visible ? AdminSettingsViews.usagePreviewFailure(preview) : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFFF5A5F"
                font.pixelSize: 14
            }
            Rectangle {
                visible: preview.hasValue
                width: parent.width
                height: json.implicitHeight + 24
                radius: 6
                color: "#FF120D0F"
                TextEdit {
                    id: json
                    objectName: "usage-stats-json"
                    x: 12
                    y: 12
                    width: parent.width - 24
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: dialog.reportText
                    color: "#FFF4EEEB"
                    selectionColor: "#FF5A4548"
                    font.family: LogViewRules.monoFont
                    font.pixelSize: 13
                }
            }
            Text {
                visible: dialog.sends.length > 0
                text: "Recent sends"
                color: "white"
                font.pixelSize: 15
                font.weight: 700
            }
            Repeater {
                model: dialog.sends
                delegate: Row {
                    required property var modelData
                    required property int index
                    objectName: "usage-stats-send-" + index
                    spacing: 8
                    KitIcon {
                        name: modelData.ok ? "check_circle" : "error_outline"
                        size: 16
                        color: modelData.ok ? "#FF6FF0D2" : "#FFFF5A5F"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "usage-stats-send-text"
                        text: modelData.text
                        textFormat: Text.PlainText
                        color: "#FFF4EEEB"
                        font.pixelSize: 13
                    }
                }
            }
        }
    }

    actions: [
        Button {
            objectName: "usage-stats-copy"
            visible: preview.hasValue
            flat: true
            text: "Copy"
            onClicked: AdminSettingsActions.copy(dialog.reportText)
        },
        Button {
            objectName: "usage-stats-close"
            flat: true
            text: "Close"
            onClicked: dialog.close()
        }
    ]
}
