import QtQuick
import QtQuick.Controls
import Ombla

// A four-column grid of the titles downloaded on this computer, without the
// one playing now; a tap hands the picked title to `picked`.
Item {
    id: root
    property var excludeTitleId: undefined
    property string keyPrefix: "mood"
    // Whether the grid lays out compactly (the switch dialog's size).
    property bool compact: true
    signal picked(var pick)

    EntryWatch { id: downloads; entry: "downloadsProvider" }
    // Read again whenever the downloads change.
    readonly property var titles: {
        var revision = downloads.hasValue ? downloads.value.revision : 0
        return SessionViews.downloadedTitles(excludeTitleId !== undefined ? excludeTitleId : -1)
    }

    Text {
        objectName: root.keyPrefix + "-empty"
        anchors.centerIn: parent
        width: parent.width - 40
        visible: root.titles.length === 0
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: "Nothing downloaded for both of you fits that mood yet."
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 15
    }
    GridView {
        id: grid
        anchors.fill: parent
        visible: root.titles.length > 0
        clip: true
        cellWidth: width / 4
        cellHeight: cellWidth * 1.5 + 28
        model: root.titles
        delegate: Item {
            required property var modelData
            objectName: root.keyPrefix + "-" + modelData.id
            width: grid.cellWidth
            height: grid.cellHeight
            Column {
                anchors.fill: parent
                anchors.margins: 6
                spacing: 4
                ArtView {
                    width: parent.width
                    height: width * 1.5
                    path: modelData.poster !== undefined ? modelData.poster : ""
                    artWidth: 185
                    label: modelData.name
                    showLabel: true
                    seed: modelData.id
                }
                Text {
                    width: parent.width
                    text: modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 13
                }
            }
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: root.picked({ title: modelData })
            }
        }
    }
}
