import QtQuick
import QtQuick.Controls
import Ombla

// The admin page "Logs": the server's own log, or the reports people's
// apps sent. Switching tabs makes the chosen view afresh, so its filters
// and lines start over.
Column {
    id: page
    objectName: "logs-page"
    spacing: 16
    // The live tail's poll period; the admin panel gives 2 s.
    property int pollMs: 2000
    property string tab: "server"
    // The height the lines may take; the admin panel gives its page area's.
    property real viewHeight: 600

    AdminPageHeader {
        width: page.width
        title: "Logs"
        subtitle: "What the server did lately, and what people's apps sent you."
        Row {
            objectName: "logs-tabs"
            spacing: 0
            Repeater {
                model: [{ value: "server", label: "Server logs", icon: "dns" },
                        { value: "reports", label: "Reports", icon: "inbox" }]
                delegate: Rectangle {
                    id: segment
                    required property var modelData
                    required property int index
                    readonly property bool selected: page.tab === modelData.value
                    objectName: "logs-tab-" + modelData.value
                    width: segmentRow.implicitWidth + 28
                    height: 36
                    radius: 6
                    color: selected ? "#FF3A2A2D" : "#FF1E181A"
                    border.width: 1
                    border.color: selected ? Theme.accent : "#FF3A3134"
                    Accessible.role: Accessible.RadioButton
                    Accessible.name: modelData.label
                    Accessible.checked: selected
                    Row {
                        id: segmentRow
                        anchors.centerIn: parent
                        spacing: 6
                        KitIcon {
                            name: segment.modelData.icon
                            size: 18
                            color: segment.selected ? "white" : "#FFB8AFAA"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: segment.modelData.label
                            color: segment.selected ? "white" : "#FFB8AFAA"
                            font.pixelSize: 14
                            font.weight: segment.selected ? 700 : 500
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: page.tab = segment.modelData.value
                    }
                }
            }
        }
    }

    Loader {
        width: page.width
        sourceComponent: page.tab === "reports" ? reportsView : serverView
    }
    Component {
        id: serverView
        ServerLogsView {
            pollMs: page.pollMs
            linesHeight: Math.max(320, page.viewHeight - 330)
        }
    }
    Component {
        id: reportsView
        LogReportsView {}
    }
}
