import QtQuick
import QtQuick.Controls
import Ombla

// What the chosen TV last reported, and its player's controls: seek, play
// or pause, ten-second skips, volume and the track chooser. Failures show
// on the phone remote's own error line.
Rectangle {
    id: panel
    // The chosen TV's last report; undefined while it has not reported.
    property var report: undefined
    // Sends one command map.
    property var send: null
    // The seek bar's value while the thumb is held.
    property var dragValue: undefined

    readonly property var face: NowOnTvRules.face(report, dragValue)
    readonly property alias seekBar: seek
    readonly property alias trackSheet: sheet

    function sendCommand(command) {
        if (typeof send === "function")
            send(command)
    }
    function tracks(kind) {
        var rows = NowOnTvRules.tracks(report, kind)
        if (rows.length === 0) {
            sendCommand(NowOnTvRules.trackCommand(kind, undefined))
            return
        }
        sheet.kind = kind
        sheet.rows = rows
        sheet.open()
    }

    objectName: "remote-mini-player"
    radius: 16
    color: Theme.surface
    implicitHeight: column.implicitHeight + 14 + 10

    Column {
        id: column
        x: 16
        y: 14
        width: parent.width - 32

        Row {
            visible: !panel.face.media
            spacing: 10
            KitIcon { name: "tv"; size: 20; color: "#FFB8AFAA" }
            Label {
                objectName: "remote-status-line"
                text: panel.face.line || ""
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
        }

        Column {
            visible: panel.face.media
            width: parent.width
            Label {
                objectName: "remote-now-title"
                width: parent.width
                text: panel.face.title || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 17
                font.weight: Font.Black
            }
            Label {
                visible: panel.face.subtitle !== undefined
                width: parent.width
                text: panel.face.subtitle || ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
            Item { width: 1; height: 10 }
            Slider {
                id: seek
                objectName: "remote-seek"
                width: parent.width
                height: 20
                padding: 0
                enabled: panel.face.seekEnabled === true
                from: 0
                to: panel.face.to || 1
                value: panel.face.value || 0
                onMoved: panel.dragValue = value
                onPressedChanged: {
                    if (pressed || panel.dragValue === undefined)
                        return
                    var released = value
                    panel.dragValue = undefined
                    panel.sendCommand({ action: "seek", position_s: released })
                }
                background: Rectangle {
                    y: (seek.height - height) / 2
                    width: seek.width
                    height: 3
                    radius: 1.5
                    color: "#33FFFFFF"
                    Rectangle {
                        width: seek.visualPosition * parent.width
                        height: parent.height
                        radius: 1.5
                        color: Theme.accent
                    }
                }
                handle: Rectangle {
                    x: seek.visualPosition * (seek.width - width)
                    y: (seek.height - height) / 2
                    width: 14
                    height: 14
                    radius: 7
                    visible: seek.enabled
                    color: Theme.accent
                }
            }
            Item { width: 1; height: 10 }
            Item {
                width: parent.width
                height: 16
                Label {
                    objectName: "remote-time-left"
                    text: panel.face.left || ""
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
                Label {
                    objectName: "remote-time-right"
                    anchors.right: parent.right
                    text: panel.face.right || ""
                    color: "#FFB8AFAA"
                    font.pixelSize: 12
                }
            }
            Item { width: 1; height: 6 }
            Row {
                id: transport
                readonly property real gap: (width - 4 * 44 - 56) / 4
                width: parent.width
                spacing: gap
                KitIconButton {
                    objectName: "remote-subtitles"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "subtitles"; tooltip: "Subtitles"; size: 44
                    action: function() { panel.tracks("sub") }
                }
                KitIconButton {
                    objectName: "remote-back-10"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "replay_10"; tooltip: "Back 10 seconds"; size: 44
                    action: function() { panel.sendCommand({ action: "seek", delta_s: -10 }) }
                }
                Rectangle {
                    id: toggle
                    objectName: "remote-toggle"
                    readonly property string tooltip: panel.face.playsNow ? "Pause" : "Play"
                    width: 56
                    height: 56
                    radius: 28
                    color: Theme.accent
                    Accessible.role: Accessible.Button
                    Accessible.name: tooltip
                    KitIcon {
                        anchors.centerIn: parent
                        name: panel.face.playsNow ? "pause" : "play_arrow"
                        size: 32
                        color: "#FF0B0809"
                    }
                    MouseArea {
                        id: toggleMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: panel.sendCommand({ action: "toggle" })
                    }
                    ToolTip.visible: toggleMouse.containsMouse
                    ToolTip.text: tooltip
                    ToolTip.delay: Theme.data.tooltipDelayMs
                }
                KitIconButton {
                    objectName: "remote-forward-10"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "forward_10"; tooltip: "Forward 10 seconds"; size: 44
                    action: function() { panel.sendCommand({ action: "seek", delta_s: 10 }) }
                }
                KitIconButton {
                    objectName: "remote-audio"
                    anchors.verticalCenter: parent.verticalCenter
                    icon: "music_note"; tooltip: "Audio"; size: 44
                    action: function() { panel.tracks("audio") }
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 12
                KitIconButton {
                    objectName: "remote-quieter"
                    icon: "volume_down"; tooltip: "Quieter"; size: 40
                    action: function() { panel.sendCommand(NowOnTvRules.volumeCommand(-10)) }
                }
                KitIconButton {
                    objectName: "remote-mute"
                    icon: "volume_off"; tooltip: "Mute"; size: 40
                    action: function() { panel.sendCommand({ action: "volume", level: -1 }) }
                }
                KitIconButton {
                    objectName: "remote-louder"
                    icon: "volume_up"; tooltip: "Louder"; size: 40
                    action: function() { panel.sendCommand(NowOnTvRules.volumeCommand(10)) }
                }
            }
        }
    }

    // The track chooser: tapping a row closes it with that track; closing it
    // any other way sends nothing.
    Popup {
        id: sheet
        property string kind: "audio"
        property var rows: []
        property var chosen: undefined
        objectName: "remote-track-sheet"
        parent: Overlay.overlay
        x: 0
        y: parent ? parent.height - height : 0
        width: parent ? parent.width : 0
        height: sheetColumn.implicitHeight + 24
        modal: true
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Overlay.modal: Rectangle { color: "#80000000" }
        background: Rectangle { color: Theme.surface; radius: 16 }
        onAboutToShow: chosen = undefined
        onClosed: {
            if (chosen !== undefined)
                panel.sendCommand(NowOnTvRules.trackCommand(kind, chosen))
        }
        Column {
            id: sheetColumn
            y: 12
            width: parent.width
            Label {
                x: 20
                height: 44
                verticalAlignment: Text.AlignVCenter
                text: sheet.kind === "sub" ? "Subtitles" : "Audio"
                color: "white"
                font.pixelSize: 17
                font.weight: Font.Black
            }
            Repeater {
                model: sheet.rows
                delegate: Item {
                    objectName: "remote-track-" + modelData.id
                    readonly property bool current: modelData.current
                    width: sheetColumn.width
                    height: 48
                    Label {
                        x: 20
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 15
                    }
                    KitIcon {
                        objectName: "tick"
                        visible: modelData.current
                        anchors.right: parent.right
                        anchors.rightMargin: 20
                        anchors.verticalCenter: parent.verticalCenter
                        name: "check"
                        size: 22
                        color: Theme.accent
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: {
                            sheet.chosen = modelData.id
                            sheet.close()
                        }
                    }
                }
            }
        }
    }
}
