import QtQuick
import QtQuick.Controls
import Ombla

// The touch remote of the phone layout: the paired TVs, what the chosen one
// reports, a touchpad or a direction pad, Back, Home, typing and play or
// pause. Without a TV it offers the pairing.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "PhoneRemoteScreen"
    readonly property Flickable pageFlickable: body.item && body.item.contentY !== undefined ? body.item : null
    readonly property alias remoteState: remote
    readonly property alias typeSheet: typeSheet
    readonly property alias pairSheet: pairSheet
    // "touchpad" or "buttons"; a new page starts with the touchpad.
    property string mode: "touchpad"
    // The remote is laid out for a phone: a wide window centres it at this
    // width rather than stretching the pad and the pairing across it.
    readonly property real widestContent: 520

    RemoteScreenState { id: remote; phone: true }

    function nav(direction) { remote.nav(direction) }
    function sendCommand(command) { remote.send(command) }

    Loader {
        id: body
        anchors.fill: parent
        sourceComponent: !remote.supported ? unsupported
                         : remote.loading ? loading
                         : remote.tvs.length === 0 ? pairOnly : pad
    }

    Component {
        id: unsupported
        EmptyState {
            objectName: "remote-unsupported"
            icon: "settings_remote"
            title: "This server doesn't have the remote yet"
        }
    }
    Component {
        id: loading
        Item {
            BusyIndicator { anchors.centerIn: parent; running: true }
        }
    }
    Component {
        id: pairOnly
        Flickable {
            objectName: "phone-remote"
            contentHeight: first.height + 76 + 32
            clip: true
            // A phone's width; in a wide window it stays that wide, centred.
            PairTvPanel {
                id: first
                x: (parent.width - width) / 2
                y: 76
                width: Math.min(parent.width - 40, screen.widestContent)
                router: screen.router
            }
        }
    }

    Component {
        id: pad
        Flickable {
            id: scroller
            objectName: "phone-remote"
            contentHeight: column.height + 76 + 32
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                x: (scroller.width - width) / 2
                y: 76
                width: Math.min(scroller.width - 32, screen.widestContent)
                spacing: 16

                // _TvPicker: a chip per TV and the menu to pair or unpair.
                Item {
                    width: parent.width
                    height: 40
                    ListView {
                        objectName: "remote-tvs"
                        anchors.left: parent.left
                        anchors.right: more.left
                        height: parent.height
                        orientation: ListView.Horizontal
                        spacing: 8
                        clip: true
                        model: remote.tvs
                        delegate: Rectangle {
                            objectName: modelData.key
                            readonly property bool selected: modelData.selected
                            width: chipRow.implicitWidth + 28
                            height: 36
                            y: 2
                            radius: 18
                            color: selected ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22) : "transparent"
                            border.width: 1
                            border.color: selected ? Theme.accent : "#44FFFFFF"
                            Row {
                                id: chipRow
                                anchors.centerIn: parent
                                spacing: 8
                                Rectangle {
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: 10
                                    height: 10
                                    radius: 5
                                    color: modelData.online ? "#FF6FF0D2" : "#FF857B77"
                                }
                                Label {
                                    text: modelData.label
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.pixelSize: 14
                                    font.weight: parent.parent.selected ? Font.DemiBold : Font.Normal
                                }
                            }
                            MouseArea {
                                anchors.fill: parent
                                onClicked: remote.pick(modelData.deviceId)
                            }
                        }
                    }
                    KitIconButton {
                        id: more
                        objectName: "remote-more"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        icon: "more_vert"
                        tooltip: "More"
                        size: 40
                        action: function() { menu.popup(more, 0, more.height) }
                    }
                    Menu {
                        id: menu
                        objectName: "remote-menu"
                        MenuItem {
                            objectName: "remote-menu-pair"
                            text: "Pair another TV"
                            onTriggered: pairSheet.open()
                        }
                        MenuItem {
                            objectName: "remote-menu-unpair"
                            visible: remote.hasTv
                            height: visible ? implicitHeight : 0
                            text: remote.unpairLabel
                            onTriggered: remote.unpair()
                        }
                    }
                }

                NowOnTv {
                    objectName: "now-on-tv"
                    width: parent.width
                    report: remote.report
                    send: screen.sendCommand
                }

                // The mode switch.
                Rectangle {
                    objectName: "remote-mode"
                    width: parent.width
                    height: 40
                    radius: 20
                    color: "transparent"
                    border.width: 1
                    border.color: "#44FFFFFF"
                    Row {
                        anchors.fill: parent
                        Repeater {
                            model: [
                                { mode: "touchpad", label: "Touchpad", icon: "touch_app" },
                                { mode: "buttons", label: "Buttons", icon: "sports_esports" }
                            ]
                            delegate: Rectangle {
                                objectName: "remote-mode-" + modelData.mode
                                readonly property bool chosen: screen.mode === modelData.mode
                                width: parent.width / 2
                                height: parent.height
                                radius: 20
                                color: chosen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.22) : "transparent"
                                Row {
                                    anchors.centerIn: parent
                                    spacing: 8
                                    KitIcon { name: modelData.icon; size: 18; color: "white" }
                                    Label {
                                        text: modelData.label
                                        color: "white"
                                        font.pixelSize: 14
                                        anchors.verticalCenter: parent.verticalCenter
                                    }
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    onClicked: screen.mode = modelData.mode
                                }
                            }
                        }
                    }
                }

                Item {
                    objectName: "remote-pad-area"
                    width: parent.width
                    height: PhoneRules.padHeight(screen.height)
                    Touchpad {
                        anchors.fill: parent
                        visible: screen.mode === "touchpad"
                        onMove: function(direction) { screen.nav(direction) }
                    }
                    PhoneDPad {
                        id: dpad
                        visible: screen.mode === "buttons"
                        anchors.centerIn: parent
                        scale: Math.min(1, parent.height / implicitHeight, parent.width / implicitWidth)
                        onMove: function(direction) { screen.nav(direction) }
                    }
                }

                Row {
                    id: rounds
                    width: parent.width
                    Repeater {
                        model: [
                            { key: "remote-back", label: "Back", icon: "arrow_back", icon2: "", act: "back" },
                            { key: "remote-home", label: "Home", icon: "home", icon2: "", act: "home" },
                            { key: "remote-keyboard", label: "Type", icon: "keyboard", icon2: "", act: "type" },
                            { key: "remote-playpause", label: "Play", icon: "play_arrow", icon2: "pause", act: "toggle" }
                        ]
                        delegate: Item {
                            width: rounds.width / 4
                            height: 56 + 4 + 16
                            Rectangle {
                                objectName: modelData.key
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 56
                                height: 56
                                radius: 28
                                color: Theme.surfaceHigher
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.label
                                Row {
                                    anchors.centerIn: parent
                                    KitIcon { name: modelData.icon; size: modelData.icon2 !== "" ? 20 : 26; color: "white" }
                                    KitIcon { visible: modelData.icon2 !== ""; name: modelData.icon2; size: 20; color: "white" }
                                }
                                MouseArea {
                                    id: roundMouse
                                    anchors.fill: parent
                                    hoverEnabled: true
                                    onClicked: {
                                        if (modelData.act === "type")
                                            typeSheet.open()
                                        else if (modelData.act === "toggle")
                                            screen.sendCommand({ action: "toggle" })
                                        else
                                            screen.nav(modelData.act)
                                    }
                                }
                                ToolTip.visible: roundMouse.containsMouse
                                ToolTip.text: modelData.label
                                ToolTip.delay: Theme.data.tooltipDelayMs
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                y: 60
                                text: modelData.label
                                color: "#FFB8AFAA"
                                font.pixelSize: 11
                            }
                        }
                    }
                }

                Label {
                    objectName: "remote-error"
                    visible: remote.error !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    text: remote.error
                    color: "#FFFF5A5F"
                    font.pixelSize: 14
                }
            }
        }
    }

    // The pairing panel in a sheet from the bottom.
    Popup {
        id: pairSheet
        objectName: "remote-pair-sheet"
        parent: Overlay.overlay
        x: 0
        y: parent ? parent.height - height : 0
        width: parent ? parent.width : 0
        height: sheetPanel.implicitHeight + 48
        modal: true
        padding: 0
        Overlay.modal: Rectangle { color: "#80000000" }
        background: Rectangle { color: Theme.surface; radius: 16 }
        PairTvPanel {
            id: sheetPanel
            x: 20
            y: 24
            width: pairSheet.width - 40
            router: screen.router
            afterPairing: function() { pairSheet.close() }
        }
    }

    // _TypeSheet: the whole text goes 250 ms after the last change, and at
    // once on the keyboard's search key, which closes the sheet.
    Popup {
        id: typeSheet
        objectName: "remote-type-sheet"
        readonly property alias field: typeField
        parent: Overlay.overlay
        x: 0
        y: parent ? parent.height - height : 0
        width: parent ? parent.width : 0
        height: typeColumn.implicitHeight + 40
        modal: true
        padding: 0
        Overlay.modal: Rectangle { color: "#80000000" }
        background: Rectangle { color: Theme.surface; radius: 16 }
        onOpened: {
            typeField.text = ""
            typeField.forceActiveFocus()
        }
        onClosed: remote.stopTyping()
        Column {
            id: typeColumn
            x: 20
            y: 20
            width: typeSheet.width - 40
            spacing: 12
            Label {
                text: "Type for the TV's search"
                color: "white"
                font.pixelSize: 17
                font.weight: Font.Black
            }
            TextField {
                id: typeField
                objectName: "remote-type"
                width: parent.width
                placeholderText: "Titles, people, years"
                leftPadding: 40
                inputMethodHints: Qt.ImhNoPredictiveText
                EnterKey.type: Qt.EnterKeySearch
                onTextEdited: remote.typed(text)
                onAccepted: {
                    remote.submitText(text)
                    typeSheet.close()
                }
                KitIcon {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 20
                    color: "#FFB8AFAA"
                }
            }
        }
    }
}
