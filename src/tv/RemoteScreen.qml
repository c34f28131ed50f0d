import QtQuick
import QtQuick.Controls
import Ombla

// The remote of a paired TV: the TVs to choose from, what the chosen one
// plays, a pad and the keyboard's arrows, Enter, Escape, Backspace and
// Space, typing into the TV's search, pairing another TV by its code and
// unpairing. The key area holds the focus from the start.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "RemoteScreen"
    readonly property alias remoteState: remote
    readonly property color grey: "#FFB8AFAA"
    readonly property color surface: "#FF221A1C"

    RemoteScreenState {
        id: remote
        // The keys go to the new TV at once.
        onPaired: {
            codeField.text = ""
            screen.takeKeys()
        }
    }

    function back() {
        if (!router)
            return
        if (router.canPop())
            router.pop()
        else
            router.go("/")
    }

    // The fields sit inside the key area's focus scope, so the scope's own
    // focus would hand the keys straight back to the field last focused.
    function takeKeys() {
        typeField.focus = false
        codeField.focus = false
        keyArea.forceActiveFocus()
    }

    // Keys typed into one of the fields edit it; the TV gets them from the
    // key area and its buttons.
    function typingInField() {
        var f = Window.activeFocusItem
        return f !== null && f.cursorPosition !== undefined
    }

    Rectangle {
        anchors.fill: parent
        color: "#FF0B0809"
    }
    MouseArea {
        anchors.fill: parent
        onClicked: screen.takeKeys()
    }

    Row {
        id: topBar
        x: Theme.pageGutter(screen.width)
        y: 24
        spacing: 12
        ToolButton {
            objectName: "remote-back"
            contentItem: KitIcon { name: "arrow_back"; size: 24; color: "#FFF4EEEB" }
            ToolTip.visible: hovered
            ToolTip.text: "Back"
            onClicked: screen.back()
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "Remote"
            color: "#FFF4EEEB"
            font.pixelSize: 26
            font.weight: 700
        }
    }

    EmptyState {
        objectName: "remote-unsupported"
        anchors.fill: parent
        visible: !remote.supported
        icon: "settings_remote"
        title: "This server doesn't have the remote yet"
    }

    Flickable {
        id: scroller
        anchors.top: topBar.bottom
        anchors.topMargin: 16
        anchors.bottom: parent.bottom
        width: parent.width
        visible: remote.supported
        contentHeight: keyArea.height + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        // A click beside the fields gives the keys back to the TV.
        MouseArea {
            width: scroller.width
            height: Math.max(scroller.height, scroller.contentHeight)
            onClicked: screen.takeKeys()
        }

        FocusScope {
            id: keyArea
            objectName: "remote-keys"
            width: Math.min(560, screen.width - 2 * Theme.pageGutter(screen.width))
            x: (screen.width - width) / 2
            height: column.height
            focus: true
            Component.onCompleted: forceActiveFocus()
            Keys.onPressed: function(event) {
                if (!screen.typingInField())
                    event.accepted = remote.key(event.key)
            }

            Column {
                id: column
                width: parent.width
                spacing: 20

                Flow {
                    objectName: "remote-tvs"
                    visible: remote.hasTv
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: remote.tvs
                        Rectangle {
                            objectName: modelData.key
                            readonly property bool selected: modelData.selected
                            width: chipLabel.implicitWidth + 32
                            height: 36
                            radius: 18
                            color: selected ? Theme.accent : "transparent"
                            border.width: selected ? 0 : 1
                            border.color: "#66FFFFFF"
                            Text {
                                id: chipLabel
                                anchors.centerIn: parent
                                text: modelData.label
                                textFormat: Text.PlainText
                                color: parent.selected ? "#FF0B0809" : "white"
                                font.pixelSize: 15
                                font.weight: parent.selected ? 700 : 500
                            }
                            MouseArea {
                                anchors.fill: parent
                                cursorShape: Qt.PointingHandCursor
                                onClicked: remote.pick(modelData.deviceId)
                            }
                        }
                    }
                }

                Rectangle {
                    objectName: "remote-mini-player"
                    visible: remote.hasTv
                    width: parent.width
                    height: mini.height + 32
                    radius: 12
                    color: screen.surface
                    Column {
                        id: mini
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 8
                        Text {
                            objectName: "remote-mini-title"
                            visible: remote.mini.playing
                            width: parent.width
                            text: remote.mini.title || ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.pixelSize: 18
                            font.weight: 700
                        }
                        Text {
                            visible: remote.mini.playing && remote.mini.subtitle !== undefined
                            width: parent.width
                            text: remote.mini.subtitle || ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: screen.grey
                            font.pixelSize: 14
                        }
                        Rectangle {
                            visible: remote.mini.playing
                            width: parent.width
                            height: 4
                            radius: 2
                            color: "#33FFFFFF"
                            Rectangle {
                                width: parent.width * (remote.mini.progress || 0)
                                height: parent.height
                                radius: 2
                                color: Theme.accent
                            }
                        }
                        Text {
                            objectName: "remote-mini-time"
                            visible: remote.mini.playing
                            text: remote.mini.time || ""
                            color: screen.grey
                            font.pixelSize: 13
                        }
                        Row {
                            visible: remote.mini.playing
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 10
                            Repeater {
                                model: remote.miniButtons
                                CircleIconButton {
                                    objectName: modelData.key !== "" ? modelData.key : "remote-mini-" + index
                                    size: 44
                                    icon: modelData.icon
                                    tooltip: modelData.tooltip
                                    filled: modelData.filled
                                    action: function() { remote.send(modelData.command) }
                                }
                            }
                        }
                        Text {
                            objectName: "remote-mini-line"
                            visible: !remote.mini.playing
                            width: parent.width
                            text: remote.mini.line || ""
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: screen.grey
                            font.pixelSize: 15
                        }
                    }
                }

                Column {
                    objectName: "remote-pad"
                    visible: remote.hasTv
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 10
                    PadButton { dir: "up"; tip: "Up"; icon: "keyboard_arrow_up"; anchors.horizontalCenter: parent.horizontalCenter }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 10
                        PadButton { dir: "left"; tip: "Left"; icon: "keyboard_arrow_left"; anchors.verticalCenter: parent.verticalCenter }
                        PadButton { dir: "select"; tip: "OK"; icon: "circle"; side: 80; accent: true }
                        PadButton { dir: "right"; tip: "Right"; icon: "keyboard_arrow_right"; anchors.verticalCenter: parent.verticalCenter }
                    }
                    PadButton { dir: "down"; tip: "Down"; icon: "keyboard_arrow_down"; anchors.horizontalCenter: parent.horizontalCenter }
                    Item { width: 1; height: 6 }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 16
                        PadButton { dir: "back"; tip: "Back"; icon: "arrow_back"; side: 56 }
                        PadButton { dir: "home"; tip: "Home"; icon: "home"; side: 56 }
                    }
                }

                Field {
                    visible: remote.hasTv
                    width: parent.width
                    icon: "keyboard"
                    TextField {
                        id: typeField
                        objectName: "remote-type"
                        anchors.fill: parent
                        leftPadding: 44
                        placeholderText: "Type for the TV's search"
                        placeholderTextColor: screen.grey
                        color: "white"
                        font.pixelSize: 16
                        background: null
                        onTextEdited: remote.typed(text)
                    }
                }

                Text {
                    objectName: "remote-heading"
                    text: remote.hasTv ? "Pair another TV" : "Pair with a TV"
                    color: "white"
                    font.pixelSize: 20
                    font.weight: 700
                }
                Text {
                    width: parent.width
                    text: "On the TV: TV mode, your profile, \"Use your phone or laptop as a remote\", Show a code."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: screen.grey
                    font.pixelSize: 14
                }
                Row {
                    width: parent.width
                    spacing: 12
                    Field {
                        width: parent.width - pairButton.width - parent.spacing
                        TextField {
                            id: codeField
                            objectName: "remote-code"
                            anchors.fill: parent
                            leftPadding: 14
                            placeholderText: "123 456"
                            placeholderTextColor: screen.grey
                            color: "white"
                            font.pixelSize: 16
                            background: null
                            maximumLength: 7
                            inputMethodHints: Qt.ImhDigitsOnly
                            onAccepted: remote.pair(text)
                        }
                    }
                    PrimaryButton {
                        id: pairButton
                        objectName: "remote-pair"
                        anchors.verticalCenter: parent.verticalCenter
                        label: remote.pairing ? "Pairing\u2026" : "Pair"
                        action: remote.pairing ? null : function() { remote.pair(codeField.text) }
                    }
                }
                Text {
                    objectName: "remote-error"
                    visible: remote.error !== ""
                    width: parent.width
                    text: remote.error
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFFF5A5F"
                    font.pixelSize: 14
                }
                Item {
                    objectName: "remote-unpair"
                    visible: remote.hasTv
                    width: unpairRow.implicitWidth + 16
                    height: 40
                    Row {
                        id: unpairRow
                        anchors.verticalCenter: parent.verticalCenter
                        x: 8
                        spacing: 8
                        KitIcon { name: "link_off"; size: 20; color: Theme.accent; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: remote.unpairLabel
                            textFormat: Text.PlainText
                            color: Theme.accent
                            font.pixelSize: 15
                            font.weight: 600
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: remote.unpair()
                    }
                }
            }
        }
    }

    // A square button of the pad: OK filled with the accent, the others dark.
    component PadButton: Rectangle {
        id: pad
        property string dir: ""
        property string tip: ""
        property string icon: ""
        property real side: 64
        property bool accent: false
        objectName: "remote-" + dir
        width: side
        height: side
        radius: 12
        color: accent ? (padMouse.containsMouse ? Qt.lighter(Theme.accent, 1.1) : Theme.accent)
                      : (padMouse.containsMouse ? "#FF42383A" : "#FF2E2427")
        Accessible.role: Accessible.Button
        Accessible.name: tip
        ToolTip.visible: padMouse.containsMouse
        ToolTip.text: tip
        KitIcon {
            anchors.centerIn: parent
            name: pad.icon
            size: pad.side / 2
            color: pad.accent ? "#FF0B0809" : "white"
        }
        MouseArea {
            id: padMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                screen.takeKeys()
                remote.nav(pad.dir)
            }
        }
    }

    // A dark field with an optional icon at its start.
    component Field: Rectangle {
        property string icon: ""
        height: 48
        radius: 8
        color: "#FF2A2426"
        KitIcon {
            visible: parent.icon !== ""
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            name: parent.icon
            size: 22
            color: "#FFB8AFAA"
        }
    }
}
