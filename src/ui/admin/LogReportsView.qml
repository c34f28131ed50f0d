import QtQuick
import QtQuick.Controls
import Ombla

// The reports people's apps sent, in the server's order: read one in a
// dialog, save its file, or delete it after asking.
Column {
    id: view
    objectName: "log-reports"
    spacing: 12

    LogReportsState {
        id: reports
        context: view
    }
    Component.onCompleted: reports.load()

    ConfirmAction { id: confirm }
    Component {
        id: dialogComponent
        ReportDialog {}
    }

    function _view(report) {
        reports.view(report).then(function(parts) {
            if (parts !== undefined && view)
                dialogComponent.createObject(view, { report: report, parts: parts, reports: reports }).open()
        })
    }
    function _delete(report) {
        confirm.ask("Delete", reports.deleteMessage(report), "Delete this report?", true, function(yes) {
            if (yes)
                reports.remove(report)
        })
    }

    BusyIndicator {
        objectName: "reports-loading"
        visible: reports.status === "loading"
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
    }
    Column {
        objectName: "reports-failure"
        visible: reports.status === "error"
        width: view.width
        spacing: 8
        Text {
            objectName: "reports-failure-text"
            width: parent.width
            text: reports.failureText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        Button {
            objectName: "reports-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: "Try again"
            onClicked: reports.load()
        }
    }
    Text {
        objectName: "reports-empty"
        visible: reports.status === "data" && reports.reports.length === 0
        text: "No reports yet. People send them from Settings, Help, Diagnostics."
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 15
    }
    AdminCard {
        objectName: "reports-list"
        visible: reports.status === "data" && reports.reports.length > 0
        width: view.width
        Column {
            spacing: 0
            Repeater {
                model: reports.reports
                delegate: Item {
                    id: reportRow
                    required property var modelData
                    required property int index
                    readonly property var face: reports.row(modelData)
                    objectName: "report-" + modelData.id
                    width: parent.width
                    height: rowColumn.implicitHeight + 20
                    KitIcon {
                        id: doc
                        y: 12
                        name: "description"
                        size: 22
                        color: "#FFB8AFAA"
                    }
                    Column {
                        id: rowColumn
                        y: 10
                        anchors.left: doc.right
                        anchors.leftMargin: 12
                        anchors.right: buttons.left
                        anchors.rightMargin: 12
                        spacing: 3
                        Text {
                            objectName: "report-title"
                            width: parent.width
                            text: reportRow.face.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 15
                            font.weight: 600
                        }
                        Text {
                            objectName: "report-detail"
                            width: parent.width
                            text: reportRow.face.detail
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "#FFB8AFAA"
                            font.pixelSize: 13
                        }
                        Text {
                            objectName: "report-note"
                            visible: reportRow.face.note !== ""
                            width: parent.width
                            text: "\"" + reportRow.face.note + "\""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#FFF4EEEB"
                            font.pixelSize: 13
                            font.italic: true
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        y: 8
                        spacing: 4
                        AdminTextButton {
                            objectName: "report-view"
                            label: "View"
                            onClicked: view._view(reportRow.modelData)
                        }
                        AdminTextButton {
                            objectName: "report-save"
                            label: "Save"
                            onClicked: reports.save(reportRow.modelData)
                        }
                        KitIconButton {
                            objectName: "report-delete"
                            icon: "delete"
                            tooltip: "Delete"
                            action: function() { view._delete(reportRow.modelData) }
                        }
                    }
                    Rectangle {
                        visible: reportRow.index > 0
                        width: parent.width
                        height: 1
                        color: "#FF2A2426"
                    }
                }
            }
        }
    }
}
