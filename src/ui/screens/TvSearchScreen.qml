import QtQuick
import Ombla

// TV search: a keyboard of large keys for the remote, or the text a paired
// phone types, and the titles found beside it.
Item {
    id: screen
    property var route: ({})
    property var router: null

    TvSearchState { id: search }

    Column {
        id: panel
        x: 96
        y: 12
        width: 648
        spacing: 20

        Rectangle {
            objectName: "tv-search-query"
            width: parent.width
            height: 88
            radius: 16
            color: Theme.slot(3)
            Text {
                objectName: "tvSearchQueryText"
                x: 28
                width: parent.width - 56
                anchors.verticalCenter: parent.verticalCenter
                text: search.query !== "" ? search.query : "Titles, people, years"
                textFormat: Text.PlainText
                color: search.query !== "" ? "white" : "#B8AFAA"
                font.pixelSize: 36
                font.weight: search.query !== "" ? Font.Bold : Font.Normal
                elide: Text.ElideLeft
            }
        }

        Column {
            Repeater {
                model: search.keyRows
                Row {
                    id: keyRow
                    required property string modelData
                    required property int index
                    Repeater {
                        model: keyRow.modelData.split("")
                        Item {
                            required property string modelData
                            width: 108
                            height: 84
                            TvFocusable {
                                id: letterKey
                                readonly property string keyLabel: parent.modelData.toUpperCase()
                                objectName: "tv-key-" + keyLabel
                                anchors.centerIn: parent
                                width: 96
                                height: 72
                                radius: 12
                                focusScale: 1.1
                                label: keyLabel
                                autofocus: keyLabel === "A"
                                onSelected: search.key(keyLabel)
                                Rectangle { anchors.fill: parent; radius: 12; color: Theme.slot(3) }
                                // The content sits in the control's body, so
                                // the key is named by id, not by parent.
                                Text {
                                    anchors.centerIn: parent
                                    text: letterKey.keyLabel
                                    textFormat: Text.PlainText
                                    color: "white"
                                    font.pixelSize: 34
                                    font.weight: Font.Bold
                                }
                            }
                        }
                    }
                }
            }
            Row {
                Repeater {
                    model: ["Space", "Delete", "Clear"]
                    Item {
                        required property string modelData
                        width: 216
                        height: 84
                        TvFocusable {
                            id: wordKey
                            objectName: "tv-key-" + parent.modelData
                            anchors.centerIn: parent
                            width: 204
                            height: 72
                            radius: 12
                            focusScale: 1.1
                            label: parent.modelData
                            onSelected: search.key(label)
                            Rectangle { anchors.fill: parent; radius: 12; color: Theme.slot(3) }
                            Text {
                                anchors.centerIn: parent
                                text: wordKey.label
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 26
                                font.weight: Font.Bold
                            }
                        }
                    }
                }
            }
        }

        Text {
            text: "Or type on a paired phone or laptop."
            textFormat: Text.PlainText
            color: "#B8AFAA"
            font.pixelSize: 28
        }
    }

    Item {
        id: side
        x: panel.x + panel.width + 56
        y: 12
        width: parent.width - x - 96
        height: parent.height - y

        TvMessage {
            visible: search.results.length === 0
            icon: "search"
            text: search.message
        }

        GridView {
            keyNavigationEnabled: false
            id: grid
            objectName: "tv-search-results"
            visible: search.results.length > 0
            // From the page's top edge, where the page clips, with room
            // above the first row for a focused poster's growth, ring and
            // glow (14 + 4 + 14 px); beside it, half a gap each side.
            x: -14
            y: -side.y
            width: parent.width + 28
            height: parent.height - y
            readonly property real cellW: (width) / 4
            cellWidth: cellW
            cellHeight: (cellW - 28) / 0.58 + 28
            leftMargin: 0
            topMargin: 32
            bottomMargin: 94
            cacheBuffer: 1600
            boundsBehavior: Flickable.StopAtBounds
            clip: false
            model: search.results
            delegate: Item {
                required property var modelData
                required property int index
                width: grid.cellWidth
                height: grid.cellHeight
                TvPosterCard {
                    objectName: "tv-search-card-" + parent.index
                    x: 14
                    width: grid.cellWidth - 28
                    height: grid.cellHeight - 28
                    title: parent.modelData
                    onSelected: search.open(parent.index)
                }
            }
        }
    }
}
