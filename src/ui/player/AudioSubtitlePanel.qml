import QtQuick
import Ombla

// The audio and subtitle card: a column of tracks each, the subtitle size
// chips and the online search.
Rectangle {
    id: root
    property var audioTracks: []
    property var subtitleTracks: []
    property string subtitleSize: "m"
    property var audioAction: null
    property var subtitleAction: null
    property var subtitleSizeAction: null
    // None while the online search is not there: the row is then hidden.
    property var findOnlineAction: null
    objectName: "audio-subtitle-panel"
    color: "#F2181818"
    radius: 10
    width: content.width + 40
    height: content.height + 40

    // Taps inside the card stay in it.
    MouseArea { anchors.fill: parent; hoverEnabled: true }

    Column {
        id: content
        x: 20
        y: 20
        spacing: 14
        Row {
            spacing: 30
            Repeater {
                model: [
                    { title: "Audio", rows: root.audioTracks, kind: "audio" },
                    { title: "Subtitles", rows: root.subtitleTracks, kind: "subtitle" }
                ]
                delegate: Column {
                    id: column
                    required property var modelData
                    width: 250
                    spacing: 6
                    Text {
                        text: column.modelData.title
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 16
                        font.bold: true
                    }
                    Text {
                        objectName: column.modelData.kind + "-default"
                        visible: column.modelData.rows.length === 0
                        text: "Default"
                        textFormat: Text.PlainText
                        color: "#FFA0A0A0"
                        font.pixelSize: 16
                    }
                    ListView {
                        objectName: column.modelData.kind + "-rows"
                        width: 250
                        height: Math.min(contentHeight, 300)
                        clip: true
                        interactive: contentHeight > height
                        model: column.modelData.rows
                        delegate: TrackRow {
                            required property var modelData
                            width: 250
                            track: modelData
                            selected: modelData.selected === true
                            action: function() {
                                var fn = column.modelData.kind === "audio" ? root.audioAction
                                                                          : root.subtitleAction
                                if (typeof fn === "function")
                                    fn(modelData.id)
                            }
                        }
                    }
                }
            }
        }
        Rectangle { width: 530; height: 1; color: "#33FFFFFF" }
        Row {
            spacing: 10
            Text {
                text: "Subtitle size"
                textFormat: Text.PlainText
                color: "#FFA0A0A0"
                font.pixelSize: 14
                anchors.verticalCenter: parent.verticalCenter
            }
            Repeater {
                model: ["s", "m", "l"]
                delegate: Rectangle {
                    required property string modelData
                    readonly property bool current: root.subtitleSize === modelData
                    objectName: "size-chip-" + modelData
                    width: 34
                    height: 26
                    radius: 13
                    color: current ? "white" : "transparent"
                    border.color: "#80FFFFFF"
                    border.width: current ? 0 : 1
                    Text {
                        anchors.centerIn: parent
                        text: modelData.toUpperCase()
                        textFormat: Text.PlainText
                        color: parent.current ? "black" : "white"
                        font.pixelSize: 13
                        font.bold: true
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: if (typeof root.subtitleSizeAction === "function")
                                       root.subtitleSizeAction(modelData)
                    }
                }
            }
            Item { width: 20; height: 1 }
            Item {
                objectName: "find-online"
                visible: typeof root.findOnlineAction === "function"
                width: findRow.width
                height: findRow.height
                anchors.verticalCenter: parent.verticalCenter
                Row {
                    id: findRow
                    spacing: 6
                    KitIcon { name: "language"; size: 18; color: "white" }
                    Text {
                        text: "Find subtitles online…"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.findOnlineAction()
                }
            }
        }
    }
}
