import QtQuick
import QtQuick.Controls
import Ombla

// The online subtitle search over the player: a chip per language, then
// the search's spinner, its error, the empty line or the results. A tap
// on a row fetches it; the state closes the dialog with the track.
Popup {
    id: dialog
    property var search: null
    objectName: "find-subtitles-dialog"

    parent: Overlay.overlay
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape
    // The style's own dim is a light wash over the film.
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { radius: 12; color: "#FF1E181A" }
    // Any way of closing ends the search's dialog without a result; a
    // pick that ended it closes the popup.
    onClosed: if (search && search.open) search.close()
    Connections {
        target: dialog.search
        function onChanged() {
            if (dialog.search && !dialog.search.open && dialog.opened)
                dialog.close()
        }
    }

    contentItem: Column {
        spacing: 16
        Label {
            text: "Find subtitles online"
            color: "#FFF4EEEB"
            font.pixelSize: 20
            font.weight: 700
        }
        Item {
            width: 560
            height: 420
            Flow {
                id: chips
                width: parent.width
                spacing: 8
                Repeater {
                    model: dialog.search ? dialog.search.languages : []
                    delegate: Rectangle {
                        required property var modelData
                        readonly property bool chosen: dialog.search && dialog.search.lang === modelData.code
                        objectName: "lang-" + modelData.code
                        width: chipText.implicitWidth + 28
                        height: 32
                        radius: 16
                        color: chosen ? Theme.accent : "#FF2C2426"
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: parent.modelData.name
                            textFormat: Text.PlainText
                            color: parent.chosen ? "#FF140F10" : "#FFF4EEEB"
                            font.pixelSize: 14
                            font.weight: 600
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: dialog.search.chooseLang(parent.modelData.code)
                        }
                    }
                }
            }
            Item {
                id: body
                objectName: "subtitle-body"
                readonly property string kind: dialog.search ? dialog.search.body : "loading"
                anchors.top: chips.bottom
                anchors.topMargin: 16
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom

                BusyIndicator {
                    objectName: "subtitle-spinner"
                    anchors.centerIn: parent
                    visible: body.kind === "loading"
                    running: visible
                }
                Text {
                    objectName: "subtitle-message"
                    anchors.centerIn: parent
                    width: parent.width
                    visible: body.kind === "error" || body.kind === "empty"
                    text: body.kind === "error" ? dialog.search.error
                                                : "No subtitles found in this language."
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: "#FF9C928D"
                    font.pixelSize: 15
                }
                ListView {
                    id: list
                    objectName: "subtitle-results"
                    anchors.fill: parent
                    visible: body.kind === "list"
                    clip: true
                    model: dialog.search && body.kind === "list" ? dialog.search.rows : []
                    delegate: Item {
                        id: row
                        required property var modelData
                        required property int index
                        objectName: "subtitle-row-" + index
                        width: list.width
                        height: lines.implicitHeight + 20
                        Column {
                            id: lines
                            x: 4
                            y: 10
                            width: parent.width - 48
                            spacing: 4
                            Text {
                                width: parent.width
                                text: row.modelData.title
                                textFormat: Text.PlainText
                                color: "#FFF4EEEB"
                                font.pixelSize: 15
                                wrapMode: Text.Wrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                            Text {
                                text: row.modelData.meta
                                textFormat: Text.PlainText
                                color: "#FF9C928D"
                                font.pixelSize: 13
                            }
                        }
                        KitIcon {
                            anchors.right: parent.right
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            visible: !row.modelData.busy
                            name: "download"
                            size: 22
                            color: "#FFF4EEEB"
                        }
                        BusyIndicator {
                            objectName: "row-spinner"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            height: 28
                            padding: 0
                            visible: row.modelData.busy
                            running: visible
                        }
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: 1
                            color: "#22FFFFFF"
                            visible: row.index < list.count - 1
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: dialog.search && !dialog.search.busy
                            cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: dialog.search.pick(row.index)
                        }
                    }
                }
            }
        }
        SecondaryButton {
            objectName: "subtitle-close"
            anchors.right: parent.right
            label: "Close"
            compact: true
            action: function() { dialog.close() }
        }
    }
}
