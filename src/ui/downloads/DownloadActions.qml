import QtQuick
import Ombla

// Play and Delete of a finished download.
Row {
    id: actions
    property var row: ({})
    signal playAsked()
    signal deleteAsked()
    spacing: 8
    CircleIconButton {
        objectName: "play-" + actions.row.id
        size: 40
        filled: true
        icon: "play_arrow"
        tooltip: "Play"
        action: function() { actions.playAsked() }
    }
    KitIconButton {
        objectName: "delete-" + actions.row.id
        anchors.verticalCenter: parent.verticalCenter
        icon: "delete"
        tooltip: "Delete download"
        color: "#FF9E9E9E"
        action: function() { actions.deleteAsked() }
    }
}
