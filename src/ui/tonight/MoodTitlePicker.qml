import QtQuick
import QtQuick.Controls
import Ombla

// The mood chips over a grid of the titles that suit the mood and are
// downloaded for everyone; without the server, the titles downloaded here
// that suit it. The title playing (excludeTitleId) is never offered.
// `picked(pick)` hands over the tapped suggestion; the host closes itself.
Item {
    id: root
    property var excludeTitleId: undefined
    property string keyPrefix: "mood"
    signal picked(var pick)

    TonightWatch {
        id: tonight
        excludeTitleId: root.excludeTitleId !== undefined && root.excludeTitleId !== null ? root.excludeTitleId : 0
        // Each showing starts with "Anything".
        active: root.visible
    }

    MoodPicker {
        id: moods
        width: parent.width
        mood: tonight.mood
        onMoodPicked: function(wire) { tonight.mood = wire }
    }
    Item {
        anchors.top: moods.bottom
        anchors.topMargin: 14
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom

        BusyIndicator {
            objectName: root.keyPrefix + "-loading"
            anchors.centerIn: parent
            running: visible
            visible: tonight.status === "loading"
        }
        Text {
            objectName: root.keyPrefix + "-empty"
            anchors.centerIn: parent
            width: parent.width - 40
            visible: tonight.status !== "loading" && tonight.gridPicks.length === 0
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
            visible: tonight.status !== "loading" && tonight.gridPicks.length > 0
            clip: true
            cellWidth: width / 4
            cellHeight: (cellWidth - 10) / 0.6 + 10
            model: tonight.gridPicks
            delegate: Item {
                id: tile
                required property var modelData
                objectName: root.keyPrefix + "-" + modelData.title.id
                width: grid.cellWidth
                height: grid.cellHeight
                ToolTip.visible: hover.containsMouse
                ToolTip.text: modelData.tip
                ToolTip.delay: 300
                Column {
                    anchors.fill: parent
                    anchors.rightMargin: 10
                    anchors.bottomMargin: 10
                    spacing: 4
                    ArtView {
                        width: parent.width
                        height: parent.height - name.height - 4
                        path: tile.modelData.title.poster !== undefined ? tile.modelData.title.poster : ""
                        artWidth: 185
                        label: tile.modelData.title.name
                        showLabel: true
                        seed: tile.modelData.title.id
                    }
                    Text {
                        id: name
                        width: parent.width
                        text: tile.modelData.title.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "white"
                        font.pixelSize: 13
                    }
                }
                MouseArea {
                    id: hover
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.picked(tile.modelData.pick)
                }
            }
        }
    }
}
