import QtQuick
import QtQuick.Controls
import Ombla

// One unfinished download. The card is lifted out of its place while its
// handle is dragged; the drop reports the index it ends at.
Item {
    id: tile
    property var row: ({})
    property int place: 0
    property int count: 1
    property real step: height + 10
    signal dropped(int finalIndex)
    signal mainControl()
    signal cancelAsked()
    signal signInAsked()

    readonly property color errorColour: "#FFFF8A80"
    readonly property color mutedColour: "#FF9E9E9E"
    readonly property bool dragging: handleMouse.drag.active

    objectName: "queue-tile-" + row.id
    height: 118
    z: dragging ? 10 : 0

    Rectangle {
        id: card
        width: tile.width
        height: tile.height
        radius: 12
        color: tile.dragging ? "#FF2E282A" : "#FF1F1A1C"
        border.color: tile.dragging ? "#40FFFFFF" : "transparent"
        scale: tile.dragging ? 1.02 : 1
        Drag.active: tile.dragging

        Row {
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12

            Item {
                id: handle
                objectName: "drag-handle"
                width: 24
                height: parent.height
                ToolTip.visible: handleMouse.containsMouse && !tile.dragging
                ToolTip.text: "Drag to reorder"
                ToolTip.delay: Theme.data.tooltipDelayMs
                KitIcon {
                    anchors.centerIn: parent
                    name: "drag_indicator"
                    color: tile.mutedColour
                }
                MouseArea {
                    id: handleMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: pressed ? Qt.ClosedHandCursor : Qt.OpenHandCursor
                    drag.target: card
                    drag.axis: Drag.YAxis
                    drag.threshold: 4
                    onReleased: {
                        if (card.y !== 0) {
                            var moved = Math.round(card.y / tile.step)
                            var finalIndex = Math.max(0, Math.min(tile.count - 1, tile.place + moved))
                            card.y = 0
                            if (finalIndex !== tile.place)
                                tile.dropped(finalIndex)
                        }
                    }
                }
            }

            DownloadThumb {
                id: thumb
                anchors.verticalCenter: parent.verticalCenter
                thumbWidth: 150
                thumbPath: tile.row.thumb || ""
                titleName: tile.row.titleName || ""
                titleId: tile.row.titleId || 0
            }

            Column {
                width: parent.width - handle.width - thumb.width - controls.width - cancelButton.width - 4 * parent.spacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Text {
                    width: parent.width
                    text: tile.row.title || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 16
                    font.bold: true
                }
                Text {
                    width: parent.width
                    visible: text !== ""
                    text: tile.row.subtitle || ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: tile.mutedColour
                    font.pixelSize: 13
                }
                ThinProgress {
                    width: parent.width
                    height: 4
                    value: tile.row.progress || 0
                    fillColor: Theme.accent
                    trackColor: "#26FFFFFF"
                }
                Row {
                    width: parent.width
                    spacing: 6
                    KitIcon {
                        objectName: "waiting-icon"
                        visible: !!tile.row.waiting
                        name: "wifi_off"
                        size: 14
                        color: "#FFFFD54F"
                    }
                    Text {
                        id: statusText
                        objectName: "status-text"
                        width: Math.min(implicitWidth, parent.width - bytes.width - 26)
                        text: tile.row.statusText || ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: tile.row.inError ? tile.errorColour : tile.mutedColour
                        font.pixelSize: 12
                    }
                    Text {
                        id: bytes
                        text: tile.row.bytesLine || ""
                        textFormat: Text.PlainText
                        color: tile.mutedColour
                        font.pixelSize: 12
                    }
                }
                Text {
                    objectName: "last-error"
                    width: parent.width
                    visible: text !== ""
                    text: tile.row.errorLine || ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    color: tile.row.inError ? tile.errorColour : tile.mutedColour
                    font.pixelSize: 11
                }
            }

            Item {
                id: controls
                width: tile.row.control === "signIn" ? signIn.implicitWidth : 32
                height: parent.height
                SecondaryButton {
                    id: signIn
                    objectName: "sign-in"
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.right: parent.right
                    visible: tile.row.control === "signIn"
                    compact: true
                    label: "Sign in"
                    action: function() { tile.signInAsked() }
                }
                KitIconButton {
                    objectName: "main-control"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: tile.row.control !== "signIn"
                    size: 32
                    icon: tile.row.control === "pause" ? "pause"
                        : tile.row.control === "retry" ? "refresh" : "play_arrow"
                    tooltip: tile.row.control === "pause" ? "Pause"
                           : tile.row.control === "retry" ? "Retry" : "Resume"
                    action: function() { tile.mainControl() }
                }
            }
            KitIconButton {
                id: cancelButton
                objectName: "cancel-download"
                anchors.verticalCenter: parent.verticalCenter
                size: 32
                icon: "close"
                color: tile.mutedColour
                tooltip: "Cancel download"
                action: function() { tile.cancelAsked() }
            }
        }
    }
}
