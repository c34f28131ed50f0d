import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import Ombla

// The app's own log: filter it, copy the matching lines, save the bundle
// or send it to the server's owner with a note.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "DiagnosticsScreen"

    DiagnosticsPage {
        id: page
        onSnack: function(text) { snack.show(text) }
        onSaveLocationWanted: function(title, name) {
            saveDialog.title = title
            saveDialog.selectedFile = "file:///" + name
            saveDialog.open()
        }
    }

    FileDialog {
        id: saveDialog
        fileMode: FileDialog.SaveFile
        nameFilters: ["ZIP files (*.zip)"]
        onAccepted: page.answerSaveLocation(selectedFile)
        onRejected: page.answerSaveLocation("")
    }

    SendLogsDialog {
        id: sendDialog
        onSendWanted: function(note) { page.send(note) }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.y + column.height + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            readonly property real gutter: Theme.pageGutter(screen.width)
            width: Math.min(1000, screen.width - 2 * gutter)
            x: (screen.width - width) / 2
            y: ShellRules.pageTop
            spacing: 16

            Row {
                width: parent.width
                spacing: 12
                ToolButton {
                    objectName: "diag-back"
                    contentItem: KitIcon { name: "arrow_back"; size: 24; color: "#FFF4EEEB" }
                    ToolTip.visible: hovered
                    ToolTip.text: "Back to Settings"
                    onClicked: {
                        if (!screen.router)
                            return
                        if (screen.router.canPop())
                            screen.router.pop()
                        else
                            screen.router.go("/settings")
                    }
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Diagnostics"
                    color: "#FFF4EEEB"
                    font.pixelSize: 26
                    font.weight: 700
                }
                BusyIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: page.busy
                    running: page.busy
                    width: 22
                    height: 22
                }
                Item { width: 1; height: 1 }
                AccentButton {
                    objectName: "diag-send"
                    icon: "send"
                    label: "Send to server owner"
                    compact: true
                    action: page.busy ? null : function() { sendDialog.open() }
                }
                SecondaryButton {
                    objectName: "diag-save"
                    icon: "download"
                    label: "Save logs…"
                    compact: true
                    action: page.busy ? null : function() { page.save() }
                }
                ToolButton {
                    objectName: "diag-copy"
                    anchors.verticalCenter: parent.verticalCenter
                    contentItem: KitIcon {
                        name: "content_copy"
                        size: 22
                        color: "#FFF4EEEB"
                        opacity: parent.enabled ? 1 : 0.4
                    }
                    enabled: page.matchCount > 0
                    ToolTip.visible: hovered
                    ToolTip.text: "Copy these lines"
                    onClicked: page.copy()
                }
            }

            Label {
                width: parent.width
                text: "What Ombla did lately on this computer. If something seems off, send it to the person who runs your server. It holds no passwords, names or titles, just the app version, your time zone and what happened when."
                color: "#FF9C928D"
                wrapMode: Text.Wrap
            }

            Rectangle {
                width: parent.width
                height: card.implicitHeight + 32
                radius: 10
                color: Theme.surfaceHigh

                Column {
                    id: card
                    x: 16
                    y: 16
                    width: parent.width - 32
                    spacing: 12

                    Row {
                        width: parent.width
                        spacing: 16
                        LogLevelChips {
                            width: parent.width - search.width - 16
                            keyPrefix: "diag-level"
                            selected: page.level
                            onLevelSelected: function(value) { page.level = value }
                        }
                        TextField {
                            id: search
                            objectName: "diag-search"
                            width: 260
                            placeholderText: "Search"
                            onTextChanged: page.search = text
                        }
                    }

                    Flow {
                        visible: page.componentNames.length > 0
                        width: parent.width
                        spacing: 6
                        Repeater {
                            model: page.componentNames
                            delegate: Rectangle {
                                readonly property bool chosen: page.components.indexOf(modelData) >= 0
                                objectName: "diag-comp-" + modelData
                                width: compLabel.implicitWidth + 20
                                height: 26
                                radius: 13
                                color: chosen ? "#FF3A2A2D" : "#FF1E181A"
                                border.color: chosen ? Theme.slot(7) : "#FF3A3134"
                                Label {
                                    id: compLabel
                                    anchors.centerIn: parent
                                    text: modelData
                                    textFormat: Text.PlainText
                                    color: "#FFF4EEEB"
                                    font.pixelSize: 12
                                }
                                MouseArea { anchors.fill: parent; onClicked: page.toggleComponent(modelData) }
                            }
                        }
                    }

                    Rectangle { width: parent.width; height: 1; color: Theme.divider }

                    Label {
                        visible: page.matchCount === 0
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "Nothing logged here yet."
                        color: "#FF9C928D"
                    }

                    Repeater {
                        model: page.lines
                        delegate: LogLineTile {
                            objectName: "diag-line-" + modelData.identity
                            width: card.width
                            time: modelData.time
                            level: modelData.level
                            component: modelData.component
                            message: modelData.message
                            fields: modelData.fields
                            copyText: modelData.line
                            expanded: modelData.expanded
                            onTap: page.toggleLine(modelData.identity)
                        }
                    }

                    Button {
                        objectName: "diag-more"
                        visible: page.moreCount > 0
                        flat: true
                        text: "Show more (" + page.moreCount + ")"
                        onClicked: page.showMore()
                    }
                }
            }
        }
    }

    SettingsSnack { id: snack }
}
