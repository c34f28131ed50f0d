import QtQuick
import QtQuick.Controls
import Ombla

// The server's own log: filters, the live switch and tools, and the lines,
// newest at the top, in a list that scrolls on its own.
Column {
    id: view
    objectName: "server-logs"
    spacing: 12
    property int pollMs: 2000
    property real linesHeight: 480

    ServerLogsState {
        id: logs
        objectName: "server-logs-state"
        pollMs: view.pollMs
        context: view
    }
    Component.onCompleted: logs.start()

    readonly property bool showFailure: logs.failureText !== "" && logs.lines.count === 0
    readonly property bool showSpinner: !showFailure && logs.loading && logs.lines.count === 0

    component Chip: Rectangle {
        id: chip
        property string label: ""
        property bool selected: false
        signal tapped()
        implicitWidth: chipText.implicitWidth + 24
        implicitHeight: chipText.implicitHeight + 12
        radius: height / 2
        color: selected ? "#FF3A2A2D" : "#FF1E181A"
        border.width: 1
        border.color: selected ? "#FFFF5A5F" : "#FF3A3134"
        Accessible.role: Accessible.CheckBox
        Accessible.name: label
        Accessible.checked: selected
        Text {
            id: chipText
            anchors.centerIn: parent
            text: chip.label
            textFormat: Text.PlainText
            color: chip.selected ? "#FFF4EEEB" : "#FFB8AFAA"
            font.pixelSize: 13
            font.weight: chip.selected ? Font.DemiBold : Font.Normal
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: chip.tapped()
        }
    }

    component FilterField: TextField {
        property string field: ""
        onTextEdited: logs.setText(field, text)
        onAccepted: logs.reload()
    }

    AdminCard {
        objectName: "logs-filters"
        width: view.width
        Column {
            spacing: 10
            Item {
                width: parent.width
                implicitHeight: Math.max(levels.implicitHeight, search.implicitHeight)
                LogLevelChips {
                    id: levels
                    keyPrefix: "logs-level"
                    width: parent.width - search.width - 16
                    anchors.verticalCenter: parent.verticalCenter
                    selected: logs.level
                    onLevelSelected: function(value) { logs.chooseLevel(value) }
                }
                FilterField {
                    id: search
                    objectName: "logs-search"
                    field: "search"
                    width: 260
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    placeholderText: "Search"
                    leftPadding: 36
                    KitIcon {
                        name: "search"
                        size: 20
                        color: "#FFB8AFAA"
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Flow {
                objectName: "logs-components"
                visible: logs.serverComponents.length > 0
                width: parent.width
                spacing: 8
                Repeater {
                    model: logs.serverComponents
                    delegate: Chip {
                        required property string modelData
                        objectName: "logs-component-" + modelData
                        label: modelData
                        selected: logs.chosenComponents.indexOf(modelData) >= 0
                        onTapped: logs.toggleComponent(modelData)
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: [{ value: "15m", label: "15 min" }, { value: "1h", label: "1 hour" },
                            { value: "24h", label: "24 hours" }, { value: "", label: "All" }]
                    delegate: Chip {
                        required property var modelData
                        objectName: "logs-range-" + (modelData.value === "" ? "all" : modelData.value)
                        label: modelData.label
                        selected: logs.since === modelData.value
                        onTapped: logs.chooseRange(modelData.value)
                    }
                }
                Button {
                    objectName: "logs-more"
                    flat: true
                    height: 32
                    text: "More filters"
                    icon.source: ""
                    onClicked: logs.moreOpen = !logs.moreOpen
                    contentItem: Row {
                        spacing: 6
                        KitIcon {
                            name: logs.moreOpen ? "expand_less" : "tune"
                            size: 18
                            color: Theme.accent
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Text {
                            text: "More filters"
                            color: Theme.accent
                            font.pixelSize: 14
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
            }
            Flow {
                objectName: "logs-more-fields"
                visible: logs.moreOpen
                width: parent.width
                spacing: 10
                FilterField { objectName: "logs-user"; field: "user"; width: 220; placeholderText: "Person (username or id)" }
                FilterField { objectName: "logs-device"; field: "device"; width: 180; placeholderText: "Device id" }
                FilterField { objectName: "logs-session"; field: "session"; width: 200; placeholderText: "Watch Together session" }
                FilterField { objectName: "logs-path"; field: "path"; width: 220; placeholderText: "Path, like /api/together" }
            }
        }
    }

    Item {
        objectName: "logs-tools"
        width: view.width
        height: 40
        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Switch {
                id: liveSwitch
                objectName: "logs-live"
                enabled: logs.hasPage
                checked: logs.live
                onToggled: {
                    var on = checked
                    checked = Qt.binding(function() { return logs.live })
                    logs.live = on
                }
                ToolTip.visible: hovered
                ToolTip.text: "New lines appear as they happen"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Live"
                color: logs.live ? "#FF6FF0D2" : "#FFB8AFAA"
                font.pixelSize: 15
                font.weight: 700
            }
        }
        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Text {
                visible: logs.hasPage
                anchors.verticalCenter: parent.verticalCenter
                text: "Server keeps "
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            ComboBox {
                id: levelBox
                objectName: "logs-server-level"
                visible: logs.hasPage
                width: 150
                anchors.verticalCenter: parent.verticalCenter
                textRole: "label"
                valueRole: "value"
                model: [{ value: "debug", label: "everything" }, { value: "info", label: "info and up" },
                        { value: "warn", label: "warnings" }, { value: "error", label: "errors" }]
                currentIndex: indexOfValue(logs.serverLevel)
                onActivated: function(index) {
                    var chosen = model[index].value
                    currentIndex = Qt.binding(function() { return levelBox.indexOfValue(logs.serverLevel) })
                    logs.setServerLevel(chosen)
                }
            }
            KitIconButton {
                objectName: "logs-copy"
                icon: "content_copy"
                tooltip: "Copy these lines"
                opacity: action ? 1 : 0.4
                action: logs.lines.count > 0 ? function() { logs.copyView() } : null
                anchors.verticalCenter: parent.verticalCenter
            }
            KitIconButton {
                objectName: "logs-refresh"
                icon: "refresh"
                tooltip: "Refresh"
                action: function() { logs.reload() }
                anchors.verticalCenter: parent.verticalCenter
            }
            SecondaryButton {
                objectName: "logs-download"
                compact: true
                icon: "download"
                label: "Download logs"
                action: function() { logs.download() }
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Column {
        objectName: "logs-failure"
        visible: view.showFailure
        width: view.width
        spacing: 8
        Text {
            objectName: "logs-failure-text"
            width: parent.width
            text: logs.failureText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        Button {
            objectName: "logs-retry"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: "Try again"
            onClicked: logs.reload()
        }
    }
    BusyIndicator {
        objectName: "logs-loading"
        visible: view.showSpinner
        running: visible
        anchors.horizontalCenter: parent.horizontalCenter
    }
    AdminCard {
        objectName: "logs-lines"
        visible: logs.hasPage && !view.showFailure && !view.showSpinner
        width: view.width
        inset: 6
        Item {
            implicitHeight: logs.lines.count === 0 ? 60 : view.linesHeight
            Text {
                objectName: "logs-nothing"
                visible: logs.lines.count === 0
                anchors.centerIn: parent
                text: "Nothing matches these filters."
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            ListView {
                id: list
                objectName: "logs-list"
                visible: logs.lines.count > 0
                anchors.fill: parent
                clip: true
                model: logs.lines
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: LogLineTile {
                    required property var seq
                    required time
                    required level
                    required component
                    required expanded
                    required property string msg
                    required property string fieldsJson
                    required property string lineText
                    objectName: "logs-line-" + seq
                    width: ListView.view.width
                    message: msg
                    fields: fieldsJson
                    copyText: lineText
                    onTap: logs.toggleLine(seq)
                }
                footer: Item {
                    width: list.width
                    height: logs.hasMore ? 48 : 0
                    Button {
                        objectName: "logs-older"
                        visible: logs.hasMore
                        anchors.centerIn: parent
                        flat: true
                        text: "Load older"
                        onClicked: logs.older()
                    }
                }
            }
        }
    }
    Text {
        objectName: "logs-oldest"
        visible: text !== ""
        width: view.width
        text: logs.oldestNote
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 12
    }
}
