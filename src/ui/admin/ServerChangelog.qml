import QtQuick
import Ombla

// The server's change log: six entries until "Show all", each opening to
// its notes. What is shown and opened lives as long as this view, across
// refreshes of the status.
Column {
    id: log
    objectName: "server-changelog"
    // [{version, title, date, notes, installed, breaking}]
    property var entries: []
    property bool all: false
    property var open: ({})
    spacing: 4

    function toggle(version) {
        var next = Object.assign({}, open)
        if (next[version])
            delete next[version]
        else
            next[version] = true
        open = next
    }

    Text {
        text: "Changelog"
        color: "#FFB8AFAA"
        font.pixelSize: 13
        font.weight: 700
    }
    Repeater {
        model: ServerUpdateViews.changelogShown(log.entries.length, log.all)
        delegate: Column {
            required property int index
            readonly property var entry: log.entries[index]
            readonly property bool opened: log.open[entry.version] === true
            objectName: "server-changelog-" + entry.version
            width: log.width
            spacing: 4
            Rectangle {
                objectName: "server-changelog-toggle-" + entry.version
                width: parent.width
                height: 36
                radius: 6
                color: toggleMouse.containsMouse ? "#14FFFFFF" : "transparent"
                KitIcon {
                    id: chevron
                    x: 4
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron_right"
                    size: 18
                    color: "#FFB8AFAA"
                    rotation: opened ? 90 : 0
                    Behavior on rotation { NumberAnimation { duration: 150 } }
                }
                Flow {
                    anchors.left: chevron.right
                    anchors.leftMargin: 4
                    anchors.right: date.left
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Text { text: entry.version; color: "white"; font.pixelSize: 14; font.weight: 700 }
                    Text { visible: entry.title !== ""; text: entry.title; textFormat: Text.PlainText; color: "#FFB8AFAA"; font.pixelSize: 14 }
                    ServerUpdateTag { objectName: "server-changelog-installed"; visible: entry.installed; text: "Installed"; kind: "success" }
                    ServerUpdateTag { visible: entry.breaking; text: "Breaking"; kind: "failure" }
                }
                Text {
                    id: date
                    anchors.right: parent.right
                    anchors.rightMargin: 6
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.date
                    color: "#FF857B77"
                    font.pixelSize: 13
                }
                MouseArea {
                    id: toggleMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: log.toggle(entry.version)
                }
            }
            Item {
                objectName: "server-changelog-notes-" + entry.version
                visible: opened
                x: 26
                width: parent.width - 26
                height: visible ? (entry.notes !== "" ? notes.implicitHeight : none.implicitHeight) : 0
                MarkdownNotes {
                    id: notes
                    visible: entry.notes !== ""
                    width: parent.width
                    text: opened ? entry.notes : ""
                }
                Text {
                    id: none
                    visible: entry.notes === ""
                    text: "No notes for this release."
                    color: "#FF857B77"
                    font.pixelSize: 13
                }
            }
        }
    }
    AdminTextButton {
        objectName: "server-changelog-all"
        visible: label !== ""
        label: ServerUpdateViews.changelogAllLabel(log.entries.length, log.all)
        onClicked: log.all = true
    }
}
